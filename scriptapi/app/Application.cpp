// Natives of the Application class, its managed members and log-handler
// lists, the engine's log forwarder to scripts, and their registration.
#include "scriptapi/app/Application.h"
#include "core/device/ApplicationQueries.h"
#include "core/device/DeviceIdentity.h"
#include "platform/runtime/MrtAsync.h"
#include "core/log/LogOutput.h"
#include "core/threads/ThreadID.h"
#include "core/utility/CommandLine.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileSystem.h"
#include "files/LoadSceneOperation.h"
#include "files/PlayerSettings.h"
#include "files/PreloadManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ManagerContext.h"
#include "scriptapi/EngineImage.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include "scripting/ScriptingThreadAttach.h"
#include "input/InputManager.h"
#include "playerservices/LevelLoading.h"
#include "playerservices/TargetFrameRate.h"
#include <optional>
#include <string>

namespace
{
const char kEngineVersion[] = "5.1.3p2";
// Read by both the platform and the web player queries, so the two cannot disagree.
const int32_t kRuntimePlatform = 8;

// Passes the length along, so the managed string keeps the whole text even with a NUL inside.
mrt::String* NewString(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

// A folder of the shell, made with its missing parents; empty when the shell
// has none or it cannot be made.
std::string ExistingFolder(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    const std::string path = AppendPathName(folder, "");
    // The folder is made when a script asks for the path, so the script can write there at once.
    // Failure gives the empty text and not a path that does not exist.
    return CreateDirectoryRecursive(path) ? path : std::string();
}

std::string DataPath()
{
    const char* bundle = GetAppBundlePath();
    // A missing bundle path is replaced by the empty text, so that no null pointer reaches the
    // path functions.
    return AppendPathName(bundle != nullptr ? bundle : "", "Data");
}

// The storage belongs to the managed class, whose registration below binds the same fields by
// name.
QuarnEngine::ApplicationStatics* Statics()
{
    return mrt::StaticFields<QuarnEngine::ApplicationStatics>(mrt::GetClass<QuarnEngine::Application>());
}

// The handler lists are written on the main thread and read by logging
// threads without a lock: each reference is read and written whole.
using LogCallback = QuarnEngine::Application::LogCallback;
// The acquire here pairs with the release in Store: a thread that sees a new list also sees the
// contents written before it was published.
LogCallback* Load(LogCallback* const& field) { return __atomic_load_n(&field, __ATOMIC_ACQUIRE); }
// Makes a single write whole, but a load, a combine and a store together are not one step. Two
// threads changing a list at once could lose a handler, which is why the writers keep to the main
// thread.
void Store(LogCallback*& field, LogCallback* value) { __atomic_store_n(&field, value, __ATOMIC_RELEASE); }

// Follows the managed rule for delegates: with one side null the other is the result, so the first
// handler needs no special case. The existing list is not altered, and a thread still invoking it
// is not disturbed.
LogCallback* Combine(LogCallback* a, LogCallback* b)
{
    return static_cast<LogCallback*>(mrt::DelegateCombine(a, b));
}
// Gives null once the last handler is gone, and the unchanged source when the value is not in it.
// Callers rely on both.
LogCallback* Remove(LogCallback* source, LogCallback* value)
{
    return static_cast<LogCallback*>(mrt::DelegateRemove(source, value));
}
} // namespace

namespace icall
{
// Only sets a flag and returns, so the script that called it runs on. Without an input manager
// nothing happens.
void Application_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}
int32_t Application_get_loadedLevel() { return PlayerGetLoadedLevelIndex(); }
mrt::String* Application_get_loadedLevelName() { return NewString(PlayerGetLoadedLevelName()); }

// Resolves the level first, by name or index, and starts the load only when that succeeds. A
// script gets null for a level that cannot be resolved, otherwise a managed operation to follow
// the load with.
QuarnEngine::AsyncOperation* Application_LoadLevelAsync(mrt::String* monoLevelName, int32_t index, int32_t additive,
                                                        int32_t mustCompleteNextFrame)
{
    const std::string name = ScriptingStringToCpp(monoLevelName);
    std::string scenePath;
    std::string assetPath;
    int resolvedIndex = -1;
    // Fills in the two paths and the resolved index that the load below needs; on failure they are
    // not used.
    if (!PlayerLoadLevel(name, index, scenePath, assetPath, resolvedIndex))
        return nullptr;
    // The reference the load hands back goes to the managed handle.
    LoadSceneOperation* operation =
        LoadLevelAsync(scenePath, assetPath, resolvedIndex,
                       additive != 0 ? LoadSceneOperation::kLoadAdditive : LoadSceneOperation::kLoadLevel,
                       mustCompleteNextFrame != 0);
    MonoManager* manager = GetMonoManager();
    // Prefers the class the script manager has already looked up, and falls back to the registry
    // when there is no manager or it holds none.
    mrt::Class* klass = manager != nullptr && manager->GetCommonClasses().asyncOperation != nullptr
                            ? manager->GetCommonClasses().asyncOperation
                            : mrt::GetClass<QuarnEngine::AsyncOperation>();
    return NewAsyncOperationWrapper(klass, operation);
}

int32_t Application_get_levelCount() { return PlayerGetLevelCount(); }
int32_t Application_get_isPlaying() { return ScriptingBool(IsInPlayMode()); }
// Constant: this code reports that it does not run in the editor.
int32_t Application_get_isEditor() { return 0; }
// Follows from the platform constant: 8 is neither 3 nor 5, so the answer is false.
int32_t Application_get_isWebPlayer() { return ScriptingBool(kRuntimePlatform == 3 || kRuntimePlatform == 5); }
int32_t Application_get_platform() { return kRuntimePlatform; }
int32_t Application_IsHumanControllingUs() { return ScriptingBool(IsInteractiveSession()); }
mrt::String* Application_get_dataPath() { return NewString(DataPath()); }
// The Raw folder inside the data folder. Unlike the two folders below, it is not created when
// asked for.
mrt::String* Application_get_streamingAssetsPath() { return NewString(AppendPathName(DataPath(), "Raw")); }
// Reading this property, or the cache path after it, creates the folder when it is missing. A
// script should be ready for an empty text.
mrt::String* Application_get_persistentDataPath() { return NewString(ExistingFolder(GetDocumentsPathString())); }
mrt::String* Application_get_temporaryCachePath() { return NewString(ExistingFolder(GetCachesPathString())); }
mrt::String* Application_get_quarnVersion() { return mrt::StringNew(kEngineVersion); }
mrt::String* Application_get_version() { return NewString(GetApplicationVersion()); }
mrt::String* Application_get_bundleIdentifier() { return NewString(GetBundleIdentifier()); }
int32_t Application_get_installMode() { return GetInstallMode(); }

mrt::String* Application_get_cloudProjectId()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without player settings a script gets an empty string, not null.
    return NewString(settings != nullptr ? settings->cloudProjectId : std::string());
}

void Application_OpenURL(mrt::String* url)
{
    // Only the host's URL handling sees the text: it opens absolute URLs and
    // refuses anything else; nothing is ever run as a command. A text with a
    // NUL in it is refused here, so that no shorter URL than the script gave
    // is opened.
    const std::string text = ScriptingStringToCpp(url);
    if (text.find('\0') != std::string::npos)
        return;
    OpenURL(text.c_str());
}

void Application_set_targetFrameRate(int32_t value) { SetTargetFrameRate(value); }

// There is one engine callback for both handler lists, so each call replaces the threaded setting
// as well. A caller must therefore work it out from both lists, not just from the one it changed.
// Zero for defined removes the forwarder.
void Application_SetLogCallbackDefined(int32_t defined, int32_t threaded)
{
    SetLogMessageCallback(defined != 0 ? &ForwardLogEntryToScripts : nullptr, threaded != 0);
}

void Application_set_backgroundLoadingPriority(int32_t value) { GetPreloadManager().SetThreadPriority(value); }
int32_t Application_get_internetReachability() { return GetInternetReachability(); }

int32_t Application_get_submitAnalytics()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing settings count as no consent, so the answer is false.
    return ScriptingBool(settings != nullptr && settings->GetSubmitAnalytics());
}
} // namespace icall

// Runs on whichever thread wrote the log entry and passes it to the managed log method. When the
// runtime cannot take the call, the entry is dropped for scripts without a word, since reporting
// that through the log would lead straight back here.
void ForwardLogEntryToScripts(const char* message, const char* stackTrace, LogType type)
{
    MonoManager* manager = GetMonoManager();
    // Entries can be written while there is no script manager or managed domain, and there is
    // nobody to pass them to then.
    if (manager == nullptr || ScriptingDomainGet() == nullptr)
        return;
    ScriptingMethodPtr method = manager->GetCommonClasses().callLogCallback;
    if (method.IsNull())
        return;
    // Goes along as the last argument; CallLogCallback uses it to decide whether the main-thread
    // handlers may run.
    const bool mainThread = CurrentThreadIsMainThread();
    // A logging thread that does not run managed code yet is attached for the
    // call; a thread attached by its owner stays as it is.
    std::optional<ScopedThreadAttach> attach;
    // The attachment lives in the optional, outside this block, so it lasts until the function
    // returns and covers the invocation below. On a thread that is already attached the optional
    // stays empty and nothing is undone at the end.
    if (ScriptingThreadCurrent() == nullptr)
    {
        attach.emplace(ScriptingDomainGet());
        if (!attach->IsAttached())
            return;
    }
    ScriptingInvocation invocation(method);
    // The order must match the parameters of CallLogCallback: condition, stack trace, type,
    // main-thread flag. Null texts become empty ones, so handlers do not receive null.
    invocation.arguments.AddString(message != nullptr ? message : "");
    invocation.arguments.AddString(stackTrace != nullptr ? stackTrace : "");
    invocation.arguments.AddInt(static_cast<int32_t>(type));
    invocation.arguments.AddBoolean(mainThread);
    ScriptingExceptionPtr exception = nullptr;
    // What a handler throws ends up in the local exception and goes no further, so a script error
    // does not break the engine code that was logging.
    invocation.Invoke(&exception);
}

namespace QuarnEngine
{
// Invokes the delegate through the runtime and raises again whatever a handler threw, so for the
// caller it behaves like a direct call.
void Application::LogCallback::Invoke(mrt::String* condition, mrt::String* stackTrace, LogType type)
{
    // Object references go in as they are, but the enum is a value type and goes in by address. It
    // must stay alive until the invocation has returned, which a parameter does.
    void* args[3] = {condition, stackTrace, &type};
    mrt::Exception* exception = nullptr;
    mrt::DelegateInvokeDynamic(this, args, &exception);
    if (exception != nullptr)
        mrt::Raise(exception);
}

void Application::Quit() { QUARN_ICALL(Application_Quit)(); }
int32_t Application::get_loadedLevel() { return QUARN_ICALL(Application_get_loadedLevel)(); }
mrt::String* Application::get_loadedLevelName() { return QUARN_ICALL(Application_get_loadedLevelName)(); }
// An index of -1 leaves the choice to the name. It takes the same path as the asynchronous load
// but asks for completion by the next frame, and the returned operation is dropped.
void Application::LoadLevel(mrt::String* name) { LoadLevelAsync(name, -1, false, true); }
// The same request without the demand to finish by the next frame; the caller follows it through
// the operation, which is null when the level cannot be resolved.
AsyncOperation* Application::LoadLevelAsync(mrt::String* name) { return LoadLevelAsync(name, -1, false, false); }
AsyncOperation* Application::LoadLevelAsync(mrt::String* monoLevelName, int32_t index, bool additive,
                                            bool mustCompleteNextFrame)
{
    return QUARN_ICALL(Application_LoadLevelAsync)(monoLevelName, index, ScriptingBool(additive),
                                                   ScriptingBool(mustCompleteNextFrame));
}
int32_t Application::get_levelCount() { return QUARN_ICALL(Application_get_levelCount)(); }
bool Application::get_isPlaying() { return QUARN_ICALL(Application_get_isPlaying)() != 0; }
bool Application::get_isEditor() { return QUARN_ICALL(Application_get_isEditor)() != 0; }
bool Application::get_isWebPlayer() { return QUARN_ICALL(Application_get_isWebPlayer)() != 0; }
RuntimePlatform Application::get_platform() { return static_cast<RuntimePlatform>(QUARN_ICALL(Application_get_platform)()); }
bool Application::IsHumanControllingUs() { return QUARN_ICALL(Application_IsHumanControllingUs)() != 0; }
mrt::String* Application::get_dataPath() { return QUARN_ICALL(Application_get_dataPath)(); }
mrt::String* Application::get_streamingAssetsPath() { return QUARN_ICALL(Application_get_streamingAssetsPath)(); }
mrt::String* Application::get_persistentDataPath() { return QUARN_ICALL(Application_get_persistentDataPath)(); }
mrt::String* Application::get_temporaryCachePath() { return QUARN_ICALL(Application_get_temporaryCachePath)(); }
mrt::String* Application::get_quarnVersion() { return QUARN_ICALL(Application_get_quarnVersion)(); }
mrt::String* Application::get_version() { return QUARN_ICALL(Application_get_version)(); }
mrt::String* Application::get_bundleIdentifier() { return QUARN_ICALL(Application_get_bundleIdentifier)(); }
ApplicationInstallMode Application::get_installMode()
{
    return static_cast<ApplicationInstallMode>(QUARN_ICALL(Application_get_installMode)());
}
mrt::String* Application::get_cloudProjectId() { return QUARN_ICALL(Application_get_cloudProjectId)(); }
void Application::OpenURL(mrt::String* url) { QUARN_ICALL(Application_OpenURL)(url); }
void Application::set_targetFrameRate(int32_t value) { QUARN_ICALL(Application_set_targetFrameRate)(value); }
void Application::set_backgroundLoadingPriority(ThreadPriority value)
{
    QUARN_ICALL(Application_set_backgroundLoadingPriority)(static_cast<int32_t>(value));
}
NetworkReachability Application::get_internetReachability()
{
    return static_cast<NetworkReachability>(QUARN_ICALL(Application_get_internetReachability)());
}
bool Application::get_submitAnalytics() { return QUARN_ICALL(Application_get_submitAnalytics)() != 0; }

void Application::SetLogCallbackDefined(bool defined, bool threaded)
{
    QUARN_ICALL(Application_SetLogCallbackDefined)(ScriptingBool(defined), ScriptingBool(threaded));
}

// The handler is stored before the callback is installed, so the first entry forwarded already
// finds it. The threaded setting is taken from the other list: adding a main-thread handler while
// threaded ones exist must not switch their delivery off.
void Application::add_logMessageReceived(LogCallback* value)
{
    ApplicationStatics* s = Statics();
    Store(s->s_LogCallbackHandler, Combine(Load(s->s_LogCallbackHandler), value));
    SetLogCallbackDefined(true, Load(s->s_LogCallbackHandlerThreaded) != nullptr);
}

// The engine callback stays installed even when the list becomes empty; CallLogCallback then finds
// null and calls nothing.
void Application::remove_logMessageReceived(LogCallback* value)
{
    ApplicationStatics* s = Statics();
    Store(s->s_LogCallbackHandler, Remove(Load(s->s_LogCallbackHandler), value));
}

// Threaded delivery is needed from now on whatever the other list holds, so both values are true.
void Application::add_logMessageReceivedThreaded(LogCallback* value)
{
    ApplicationStatics* s = Statics();
    Store(s->s_LogCallbackHandlerThreaded, Combine(Load(s->s_LogCallbackHandlerThreaded), value));
    SetLogCallbackDefined(true, true);
}

// Changes the list only. The threaded setting stays until a later add_logMessageReceived works it
// out again.
void Application::remove_logMessageReceivedThreaded(LogCallback* value)
{
    ApplicationStatics* s = Statics();
    Store(s->s_LogCallbackHandlerThreaded, Remove(Load(s->s_LogCallbackHandlerThreaded), value));
}

void Application::RegisterLogCallback(LogCallback* handler) { RegisterLogCallback(handler, false); }

// Keeps at most one handler registered by this route, remembered in its own static field.
// Registering A and then B with threaded set takes A out and puts B in the threaded list;
// registering null only takes the previous one out. Other handlers added through the events stay.
void Application::RegisterLogCallback(LogCallback* handler, bool threaded)
{
    ApplicationStatics* s = Statics();
    if (LogCallback* previous = s->s_RegisterLogCallbackDeprecated)
    {
        // Which list the previous handler joined is not recorded, so it is taken out of both.
        // Removing it from the list it was never in changes nothing.
        remove_logMessageReceived(previous);
        remove_logMessageReceivedThreaded(previous);
    }
    // Stored before the null test, so that registering null also clears the memory of the old
    // handler.
    s->s_RegisterLogCallbackDeprecated = handler;
    if (handler == nullptr)
        return;
    if (threaded)
        add_logMessageReceivedThreaded(handler);
    else
        add_logMessageReceived(handler);
}

// An entry from the main thread reaches both lists, the main-thread one first; an entry from
// another thread reaches only the threaded list. An exception from the first list leaves this
// method before the second is called.
void Application::CallLogCallback(mrt::String* condition, mrt::String* stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    ApplicationStatics* s = Statics();
    if (invokedOnMainThread)
        if (LogCallback* handlers = Load(s->s_LogCallbackHandler))
            handlers->Invoke(condition, stackTrace, type);
    if (LogCallback* handlers = Load(s->s_LogCallbackHandlerThreaded))
        handlers->Invoke(condition, stackTrace, type);
}

using mrt::kFieldPrivate;

MRT_ENUM(LogType, kQuarnEngineImage, "QuarnEngine", "LogType") {}
MRT_ENUM(ThreadPriority, kQuarnEngineImage, "QuarnEngine", "ThreadPriority") {}
MRT_ENUM(NetworkReachability, kQuarnEngineImage, "QuarnEngine", "NetworkReachability") {}
MRT_ENUM(RuntimePlatform, kQuarnEngineImage, "QuarnEngine", "RuntimePlatform") {}
MRT_ENUM(ApplicationInstallMode, kQuarnEngineImage, "QuarnEngine", "ApplicationInstallMode") {}

// The delegate type of both handler lists, nested in Application as the slash shows.
MRT_CLASS(Application::LogCallback, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine", "Application/LogCallback")
{
    c.Method<&Application::LogCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    // The signature repeats that of Invoke and must be changed together with it.
    mrt::RegisterAsyncInvoke<void(mrt::String*, mrt::String*, LogType)>(c);
}

MRT_CLASS(Application, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Application")
{
    // Binds the three static references that Statics() hands to the log members; the names are
    // what the managed class shows.
    c.StaticField("s_LogCallbackHandler", &ApplicationStatics::s_LogCallbackHandler, kFieldPrivate);
    c.StaticField("s_LogCallbackHandlerThreaded", &ApplicationStatics::s_LogCallbackHandlerThreaded, kFieldPrivate);
    c.StaticField("s_RegisterLogCallbackDeprecated", &ApplicationStatics::s_RegisterLogCallbackDeprecated,
                  kFieldPrivate);
    c.Method<&Application::Quit>("Quit");
    c.Method<&Application::get_loadedLevel>("get_loadedLevel", kManagedSpecial);
    c.Method<&Application::get_loadedLevelName>("get_loadedLevelName", kManagedSpecial);
    c.Method<static_cast<void (*)(mrt::String*)>(&Application::LoadLevel)>("LoadLevel");
    // Two overloads share this managed name, so a cast selects each one. The form with four
    // parameters is private, and scripts get the one that takes only a name.
    c.Method<static_cast<AsyncOperation* (*)(mrt::String*)>(&Application::LoadLevelAsync)>("LoadLevelAsync");
    c.Method<static_cast<AsyncOperation* (*)(mrt::String*, int32_t, bool, bool)>(&Application::LoadLevelAsync)>(
        "LoadLevelAsync", kManagedPrivate);
    c.Method<&Application::get_levelCount>("get_levelCount", kManagedSpecial);
    c.Method<&Application::get_isPlaying>("get_isPlaying", kManagedSpecial);
    c.Method<&Application::get_isEditor>("get_isEditor", kManagedSpecial);
    c.Method<&Application::get_isWebPlayer>("get_isWebPlayer", kManagedSpecial);
    c.Method<&Application::get_platform>("get_platform", kManagedSpecial);
    c.Method<&Application::IsHumanControllingUs>("IsHumanControllingUs", kManagedPrivate);
    c.Method<&Application::get_dataPath>("get_dataPath", kManagedSpecial);
    c.Method<&Application::get_streamingAssetsPath>("get_streamingAssetsPath", kManagedSpecial);
    c.Method<&Application::get_persistentDataPath>("get_persistentDataPath", kManagedSpecial);
    c.Method<&Application::get_temporaryCachePath>("get_temporaryCachePath", kManagedSpecial);
    c.Method<&Application::get_quarnVersion>("get_quarnVersion", kManagedSpecial);
    c.Method<&Application::get_version>("get_version", kManagedSpecial);
    c.Method<&Application::get_bundleIdentifier>("get_bundleIdentifier", kManagedSpecial);
    c.Method<&Application::get_installMode>("get_installMode", kManagedSpecial);
    c.Method<&Application::get_cloudProjectId>("get_cloudProjectId", kManagedSpecial);
    c.Method<&Application::OpenURL>("OpenURL");
    c.Method<&Application::set_targetFrameRate>("set_targetFrameRate", kManagedSpecial);
    c.Method<&Application::set_backgroundLoadingPriority>("set_backgroundLoadingPriority", kManagedSpecial);
    c.Method<&Application::get_internetReachability>("get_internetReachability", kManagedSpecial);
    c.Method<&Application::get_submitAnalytics>("get_submitAnalytics", kManagedSpecial);
    // The add_ and remove_ pairs are the accessor names of managed events, through which += and -=
    // in a script arrive here.
    c.Method<&Application::add_logMessageReceived>("add_logMessageReceived", kManagedSpecial);
    c.Method<&Application::remove_logMessageReceived>("remove_logMessageReceived", kManagedSpecial);
    c.Method<&Application::add_logMessageReceivedThreaded>("add_logMessageReceivedThreaded", kManagedSpecial);
    c.Method<&Application::remove_logMessageReceivedThreaded>("remove_logMessageReceivedThreaded", kManagedSpecial);
    c.Method<static_cast<void (*)(LogCallback*)>(&Application::RegisterLogCallback)>("RegisterLogCallback");
    c.Method<static_cast<void (*)(LogCallback*, bool)>(&Application::RegisterLogCallback)>("RegisterLogCallback");
    c.Method<&Application::SetLogCallbackDefined>("SetLogCallbackDefined", kManagedPrivate);
    // Private to scripts; its parameters are the four arguments that the log forwarder fills in.
    c.Method<&Application::CallLogCallback>("CallLogCallback", kManagedPrivate);
}
} // namespace QuarnEngine

// Must run before a script uses these members, as they reach their natives through the registered
// calls.
void RegisterApplicationInternalCalls() { QUARN_APPLICATION_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
