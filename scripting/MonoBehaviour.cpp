/*
 * Ties a native behaviour to its managed script instance and calls the script's methods at the
 * right points of its life. SetScript and SetClassAndInstance lead through Rebuild to
 * CreateScriptInstance, which takes a shared script cache and points m_Methods at its table; the
 * callbacks here look their method up there by index. AfterLoad and JoinUpdateManagers wake the
 * script and enter it into the update lists, and CallStart runs ahead of the first update or
 * render callback. Script code may destroy the behaviour, so the managed instance is fetched
 * beforehand and tested with IsBound afterwards. Leaving, deactivation and deletion undo these
 * steps.
 */
#include "scripting/MonoBehaviour.h"
#include "animator/IAnimation.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/ModuleInterfaces.h"
#include <atomic>
#include "platform/ios/ShownText.h"
#include "scripting/MonoBehaviourPropertyBinding.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "core/log/LogOutput.h"
#include "core/threads/ThreadID.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StoredValueChecks.h"
#include "scripting/ScriptFieldSerialization.h"
#include "serialize/ObjectTransfers.h"
#include "scripting/Coroutine.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptMethodCalls.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "core/utility/ModuleInterfaces.h"

namespace
{
// Delayed-call modes of the Start call: any of the fixed, dynamic and
// start-up passes; due at once.
const int kStartCallMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                           DelayedCallManager::kRunStartupFrame;

// The delayed call may come after an update has already started the script; CallStart then returns
// at its flag.
void StartCallback(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStart();
}

// Process-wide counts, atomic because behaviours can also be read on the loading thread.
std::atomic<size_t> s_SceneBehavioursRead{0};
std::atomic<size_t> s_BehavioursStarted{0};

// Looks only at objects that already exist and loads nothing. The creation lock covers the map
// look-up alone; an ID that belongs to an object of another class answers null.
MonoScript* FindScriptInMemory(int instanceID)
{
    Object* object;
    {
        ObjectCreationLock lock;
        object = FindObjectInInstanceIDMap(instanceID);
    }
    return object != nullptr && object->IsDerivedFromClassID(ClassID::MonoScript) ? static_cast<MonoScript*>(object)
                                                                                  : nullptr;
}
} // namespace

MonoBehaviour::MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_RenderObjectNode(this)
{
    // An empty list is a head that points to itself, which is the state StopAllCoroutines tests
    // for.
    m_Coroutines.prev = m_Coroutines.next = &m_Coroutines;
}

MonoBehaviour::~MonoBehaviour()
{
    // Does nothing when ReleaseBeforeDelete has already removed the filter, since the pointer is
    // null by then.
    DeleteAudioCustomFilter();
    // Coroutines were stopped when the behaviour was deactivated or released.
    m_Coroutines.prev = m_Coroutines.next = &m_Coroutines;
}

namespace
{
const int kMonoBehaviourEnabledBindingType = 24;
MonoBehaviourPropertyBinding* s_EnabledBinding = nullptr;
} // namespace

void MonoBehaviour::InitializeClass()
{
    RegisterClassMessageForwarder(ClassID::MonoBehaviour, &HandleScriptMessage, &CanHandleScriptMessage);
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    // Script curves of "m_Enabled" (binding kind 24) go through one shared
    // binding, registered when the animation module is there.
    if (GetIAnimation() != nullptr && s_EnabledBinding == nullptr)
    {
        s_EnabledBinding = QuarnNew<MonoBehaviourPropertyBinding>(kMemScriptManager);
        GetIAnimation()->RegisterBinding(ClassID::MonoBehaviour, kMonoBehaviourEnabledBindingType, s_EnabledBinding);
    }
}

void MonoBehaviour::CleanupClass()
{
    if (s_EnabledBinding != nullptr)
        QuarnDelete(s_EnabledBinding, kMemScriptManager);
    // Back to null, so that a later InitializeClass registers a new binding instead of taking the
    // deleted one for present.
    s_EnabledBinding = nullptr;
}

const IAnimationBinding* MonoBehaviour::GetEnabledAnimationBinding() { return s_EnabledBinding; }

// --- queries ---

int MonoBehaviour::GetScriptExecutionOrder() const
{
    // A script that is not in memory gives the default order 0; asking for the order does not load
    // it.
    MonoScript* script = FindScriptInMemory(m_ScriptInstanceID);
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    // Without a script cache the answer is -1.
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : -1;
}

// An index outside the table and a behaviour without a table both give an empty method, which
// callers test like a callback the script does not define. Once ReleaseScriptCache has cleared the
// table, the callbacks here therefore run nothing.
ScriptingMethodPtr MonoBehaviour::GetMethod(int index) const
{
    if (m_Methods == nullptr || index < 0 || size_t(index) >= m_MethodCount)
        return ScriptingMethodPtr();
    return m_Methods[index];
}

std::string MonoBehaviour::GetScriptClassName() const
{
    // The script object is asked first; the class from the cache serves behaviours that were built
    // from a class alone.
    if (MonoScript* script = FindScriptInMemory(m_ScriptInstanceID))
        return script->GetScriptClassName();
    ScriptingClassPtr klass = GetClass();
    return klass != nullptr ? ScriptingClassGetName(klass) : std::string();
}

std::string MonoBehaviour::GetScriptFullName() const
{
    if (MonoScript* script = FindScriptInMemory(m_ScriptInstanceID))
        return script->GetFullName();
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return std::string();
    const char* namespaze = ScriptingClassGetNamespace(klass);
    // Namespace "Game" and class "Player" give "Game.Player"; an empty namespace gives plain
    // "Player", without a leading dot.
    if (namespaze != nullptr && namespaze[0] != '\0')
        return std::string(namespaze) + "." + ScriptingClassGetName(klass);
    return ScriptingClassGetName(klass);
}

// True for a persistent state machine behaviour that is not shared between animators. Such an
// object serves as a pattern, so the update, render and wake-up paths leave its callbacks alone.
bool MonoBehaviour::IsScriptTemplate() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour && !m_ScriptCache->isSharedBetweenAnimators &&
           IsPersistent();
}

// Reads only the managed object and nothing of the behaviour, so it can be asked after a callback
// that may have deleted the behaviour. That is why callers fetch the instance before they run
// script code.
bool MonoBehaviour::IsBound(ScriptingObjectPtr instance)
{
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

bool MonoBehaviour::IsGameObjectActive() const
{
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// A behaviour on a game object shares that object's name; m_Name serves those without one. SetName
// makes the same choice, so a name that was set is read back from the same place.
const char* MonoBehaviour::GetName() const
{
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

uint32_t MonoBehaviour::GetHandledMessageMask()
{
    return GetScriptHandledMessageMask(*this);
}

// --- calling the script ---

bool MonoBehaviour::InvokeEntry(int index)
{
    ScriptingMethodPtr method = GetMethod(index);
    // A callback the script does not define counts as success; false means that the method raised
    // an exception.
    if (!method)
        return true;
    ScriptingInvocation invocation(method);
    invocation.object = GetInstance();
    invocation.contextInstanceID = GetInstanceID();
    invocation.logsException = true;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

void MonoBehaviour::CallAwake()
{
    // Set before the script runs, so that a nested load or join during Awake does not call it a
    // second time. An exception in Awake disables the behaviour, which JoinUpdateManagers checks
    // for afterwards.
    m_DidAwake = true;
    if (GetMethod(kAwake) && !InvokeEntry(kAwake))
        SetEnabled(false);
}

ScriptBehaviourStarts GetScriptBehaviourStarts()
{
    // The two counters are loaded one after the other, so the pair is no common snapshot while
    // behaviours are loading.
    return ScriptBehaviourStarts{s_SceneBehavioursRead.load(), s_BehavioursStarted.load()};
}

void ResetScriptBehaviourStarts()
{
    s_SceneBehavioursRead = 0;
    s_BehavioursStarted = 0;
}

// Runs at most once per behaviour, whichever of the delayed call, an update or a render callback
// comes first.
void MonoBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    // Set before any script code, since the methods below can lead back here.
    m_DidStart = true;
    ++s_BehavioursStarted;
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr main = GetMethod(kCoroutineMain))
        CallMethodOrCoroutine(*this, main, nullptr);
    // The first method may have destroyed the behaviour. This must be known before the next
    // look-up, which reads the behaviour's own table.
    if (!IsBound(instance))
        return;
    if (ScriptingMethodPtr start = GetMethod(kCoroutineStart))
        CallMethodOrCoroutine(*this, start, nullptr);
}

void MonoBehaviour::CallUpdateEntry(int index)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || IsScriptTemplate())
        return;
    // The start methods run here if they have not yet, so no update precedes them. They can
    // destroy the behaviour or deactivate its game object, hence the tests that follow, with
    // IsBound first because the others read the behaviour.
    CallStart();
    if (IsBound(instance) && GetMethod(index) && IsGameObjectActive())
        InvokeEntry(index);
}

void MonoBehaviour::RenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    CallStart();
    if (IsBound(instance) && GetMethod(kRenderObject) && IsGameObjectActive())
        InvokeEntry(kRenderObject);
}

void MonoBehaviour::Update()
{
    CallUpdateEntry(kUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateEntry(kFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateEntry(kLateUpdate);
}

// --- life cycle ---

void MonoBehaviour::AfterLoad(int loadMode)
{
    // The messages a game object handles depend on the scripts it carries, so its mask is renewed
    // after a load.
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateHandledMessageMask();
    ScriptingObjectPtr instance = GetInstance();
    // Counted only until a behaviour has started: the count tells a game
    // that never started (ScriptBehaviourStarts), and costs no look-up of the
    // behaviour's place once the game runs (a copy made each frame).
    if (!IsPersistent() && s_BehavioursStarted.load(std::memory_order_relaxed) == 0)
    {
        std::string file;
        int64_t object = 0;
        if (FindStoredPlace(GetInstanceID(), &file, &object))
            ++s_SceneBehavioursRead;
    }
    if (instance == nullptr)
        ReportScriptLostFromStoredData();
    if (instance != nullptr)
    {
        const bool active = IsGameObjectActive();
        const bool isTemplate = IsScriptTemplate();
        // Only a load whose mode has bit 0x10 set makes this callback.
        if ((loadMode & 0x10) != 0 && active && !isTemplate && GetMethod(kOnDidApplyAnimationProperties))
            InvokeEntry(kOnDidApplyAnimationProperties);
        // An enabled behaviour on an active game object is not woken here but in
        // JoinUpdateManagers. This branch serves the others.
        if (isTemplate || !GetEnabled() || !active)
        {
            // A disabled behaviour on an active game object still gets its Awake, but not the
            // kAddToManager callback.
            const bool awakeNow = !isTemplate && !m_DidAwake && active;
            bool enableNow = false;
            if (!m_DidAwake && m_ScriptCache != nullptr)
            {
                // These kinds also get kAddToManager, as they can do without a game object to
                // activate them. A persistent, unshared state machine behaviour gets false for
                // both flags and stays asleep, while a non-persistent copy of it is woken.
                if (m_ScriptCache->isStateMachineBehaviour)
                    enableNow = m_ScriptCache->isSharedBetweenAnimators || !IsPersistent();
                else
                    enableNow = GetScriptType() == kScriptTypeScriptableObjectDerived ||
                                GetScriptType() == kScriptTypeEditorScriptableObjectDerived;
            }
            if (awakeNow || enableNow)
            {
                CallAwake();
                // The behaviour is gone if Awake destroyed it; going on to the base class would
                // touch a deleted object.
                if (!IsBound(instance))
                    return;
                if (enableNow && GetMethod(kAddToManager))
                {
                    InvokeEntry(kAddToManager);
                    if (!IsBound(instance))
                        return;
                }
            }
        }
    }
    Behaviour::AfterLoad(loadMode);
}

// Registers the behaviour for the callbacks its script defines, then wakes it and tells it that it
// joined. A script without a given method is not entered into that list and costs nothing there.
void MonoBehaviour::JoinUpdateManagers()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || IsScriptTemplate())
        return;
    // A script that has a start method but no update would otherwise have nothing to trigger
    // CallStart.
    if (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain))
    {
        if (Object* manager = GetManagerPtrFromTable(kDelayedCallManagerSlot))
            static_cast<DelayedCallManager*>(manager)->ScheduleCall(&StartCallback, GetInstanceID(), nullptr, nullptr,
                                                                    kStartCallMode, -10.0f, 0.0f);
    }
    // Scripts enter the three update lists under their execution order, 0 when none is known.
    const int queue = GetScriptExecutionOrder();
    if (GetMethod(kUpdate) && GetBehaviourManagerPtr() != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, queue);
    if (GetMethod(kFixedUpdate) && GetFixedBehaviourManagerPtr() != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, queue);
    if (GetMethod(kLateUpdate) && GetLateBehaviourManagerPtr() != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, queue);
    if (GetMethod(kGUI))
        JoinGUIManager();
    if (GetMethod(kRenderObject))
    {
        if (RenderManager* renderManager = GetRenderManagerPtr())
            renderManager->AddOnRenderObject(m_RenderObjectNode);
    }
    // An audio filter plays while its behaviour is enabled and active.
    if (GetMethod(kAudioFilterRead))
        if (IAudio* audio = GetIAudio())
            if (FMOD::DSP* dsp = GetOrCreateAudioCustomFilter())
                audio->SetDSPBypass(dsp, false);

    // Awake runs once, on the first join or earlier in AfterLoad. If it destroys or disables the
    // behaviour, the callbacks and the image filter below are left out.
    if (!m_DidAwake)
    {
        CallAwake();
        if (!IsBound(instance) || !GetEnabled())
            return;
    }
    // Unlike Awake this runs at every join, and it can also end the behaviour or switch it off.
    if (GetMethod(kAddToManager) && IsGameObjectActive())
    {
        InvokeEntry(kAddToManager);
        if (!IsBound(instance) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr method = GetMethod(kRenderImageFilter))
    {
        // The filter needs a camera on the same game object; without one the script's image method
        // is not registered.
        if (Camera* camera = GetGameObjectCamera())
        {
            const MonoManager* manager = GetMonoManager();
            // An attribute class that the common table lacks counts as not present on the method.
            const auto carries = [&](ScriptingClassPtr attribute)
            { return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute); };
            ImageFilter filter;
            // Target and callback together identify the filter: LeaveUpdateManagers removes it by
            // the same pair.
            filter.target = this;
            filter.callback = &RenderImageFilterCallback;
            filter.transformsToLDR = manager != nullptr && carries(manager->GetCommonClasses().imageEffectTransformsToLDR);
            filter.afterOpaque = manager != nullptr && carries(manager->GetCommonClasses().imageEffectOpaque);
            camera->AddImageFilter(filter);
        }
    }
}

Camera* MonoBehaviour::GetGameObjectCamera() const
{
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera)) : nullptr;
}

// A static function, so that its plain address can be stored in the filter; the target brings the
// behaviour back.
void MonoBehaviour::RenderImageFilterCallback(Quarn::Component* target, RenderTexture* source, RenderTexture* destination)
{
    static_cast<MonoBehaviour*>(target)->RenderImage(source, destination);
}

void MonoBehaviour::RenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (IsScriptTemplate() || GetInstance() == nullptr)
        return;
    // Rendering can come before the first update, so the start methods are run here too. The
    // method and the instance are looked up again afterwards because they may be gone.
    CallStart();
    ScriptingMethodPtr method = GetMethod(kRenderImageFilter);
    if (!method || !IsBound(GetInstance()))
        return;
    ScriptingInvocation invocation(method);
    invocation.object = GetInstance();
    invocation.contextInstanceID = GetInstanceID();
    invocation.logsException = true;
    // The order matters: the script method receives the source first and the destination second.
    invocation.arguments.AddObject(GetOrCreateScriptingObject(source));
    invocation.arguments.AddObject(GetOrCreateScriptingObject(destination));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Undoes JoinUpdateManagers. The list nodes, the camera filter and the audio go first and need no
// managed instance; the script callbacks come after and run only for a bound instance that has
// been awake.
void MonoBehaviour::LeaveUpdateManagers()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // The camera's effect goes even when the instance went first, so that the
    // camera never keeps a filter of a behaviour that has left.
    if (Camera* camera = GetGameObjectCamera())
        camera->RemoveImageFilter(this, &RenderImageFilterCallback);
    // The filter is only bypassed and not deleted, so that the next join can switch it on again.
    if (IAudio* audio = GetIAudio())
        if (FMOD::DSP* dsp = GetAudioCustomFilterDSP())
            audio->SetDSPBypass(dsp, true);
    if (IsScriptTemplate())
        return;
    ScriptingObjectPtr instance = GetInstance();
    // The bound test is repeated before each callback, because the one before it may have
    // destroyed the behaviour.
    if (IsBound(instance) && m_DidAwake && GetMethod(kRemoveFromManager))
        InvokeEntry(kRemoveFromManager);
    if (IsBound(instance) && m_DidAwake && GetMethod(kRemoveFromManagerInternal))
        InvokeEntry(kRemoveFromManagerInternal);
    // A behaviour that leaves before its pending start call is not started while it is out. The
    // next join schedules the call again, and CallStart still runs the methods only once.
    if (IsBound(instance) && (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain)))
    {
        if (Object* manager = GetManagerPtrFromTable(kDelayedCallManagerSlot))
            static_cast<DelayedCallManager*>(manager)->CancelCalls(GetInstanceID(), &StartCallback, nullptr, nullptr);
    }
}

FMOD::DSP* MonoBehaviour::GetOrCreateAudioCustomFilter()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    // Created on first use, and only for a script that has the read callback and an active game
    // object. An existing filter is returned without these tests.
    if (m_AudioCustomFilter == nullptr)
    {
        if (!GetMethod(kAudioFilterRead) || !IsGameObjectActive())
            return nullptr;
        m_AudioCustomFilter = audio->NewCustomFilter(this);
    }
    return audio->GetOrCreateFilterDSP(m_AudioCustomFilter);
}

// Looks up without creating, so leaving the managers does not make a filter just to bypass it.
FMOD::DSP* MonoBehaviour::GetAudioCustomFilterDSP() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetFilterDSP(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::DeleteAudioCustomFilter()
{
    if (m_AudioCustomFilter == nullptr)
        return;
    if (IAudio* audio = GetIAudio())
        audio->DeleteCustomFilter(m_AudioCustomFilter);
    // Cleared even when there is no audio module to ask, so that the filter is not used again.
    m_AudioCustomFilter = nullptr;
}

void MonoBehaviour::Deactivate(Quarn::DeactivateOperation operation)
{
    // Coroutines end on deactivation, whereas LeaveUpdateManagers does not stop them. They are cut
    // off before the base class runs.
    StopAllCoroutines(*this);
    Super::Deactivate(operation);
}

void MonoBehaviour::BeforeDestroy()
{
    // A script can ask for its own destruction from the callbacks below; the flag turns that
    // second entry into an error instead of running them again.
    if (m_IsDestroying)
    {
        ReportError(LogModeError, 249,
                    "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        return;
    }
    m_IsDestroying = true;
    ScriptingObjectPtr instance = GetInstance();
    // A script that was not woken gets no farewell callbacks either.
    if (instance == nullptr || !m_DidAwake)
        return;
    const int type = GetScriptType();
    // Scriptable objects get the two removal callbacks here, as the counterpart of the
    // kAddToManager call that AfterLoad makes for them. Other scripts get them in
    // LeaveUpdateManagers. The destroy callback comes last for both.
    if (type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived)
    {
        if (GetMethod(kRemoveFromManager))
            InvokeEntry(kRemoveFromManager);
        if (IsBound(instance) && GetMethod(kRemoveFromManagerInternal))
            InvokeEntry(kRemoveFromManagerInternal);
    }
    if (IsBound(instance) && GetMethod(kOnDestroy))
        InvokeEntry(kOnDestroy);
}

void MonoBehaviour::ReleaseBeforeDelete()
{
    // A behaviour deleted without deactivation (batch deletion, tear-down)
    // cuts its coroutines off here, so no record keeps a link into it.
    StopAllCoroutines(*this);
    // The nodes are members of the behaviour, so a list that still held one would lead into freed
    // memory.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    // The filter's unit goes (the kit waits for a read callback in progress)
    // before anything its callback reads.
    DeleteAudioCustomFilter();
    // Without a callback table, leaving the managers runs no script code.
    ReleaseScriptCache();
    Super::ReleaseBeforeDelete();
}

void MonoBehaviour::ResetUsingContext()
{
    Super::ResetUsingContext();
    // Reset is called outside play mode only, and only when there is an instance to call it on.
    if (HasInstance() && !IsInPlayMode())
        CallNamedMethodNoArgs(*this, "Reset");
}

// Runs the two removal callbacks for scriptable objects and for state machine behaviours that are
// no templates. False tells the caller that the instance is no longer bound; with no script or no
// instance there is nothing to run and the answer is true.
bool MonoBehaviour::InvokeCachedCallbackPair()
{
    ScriptingObjectPtr instance = GetInstance();
    if (FindScriptInMemory(m_ScriptInstanceID) == nullptr || instance == nullptr)
        return true;
    const int type = GetScriptType();
    const bool scriptable = type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived;
    const bool machine = m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour && !IsScriptTemplate();
    if (scriptable || machine)
    {
        if (GetMethod(kRemoveFromManager))
            InvokeEntry(kRemoveFromManager);
        if (IsBound(instance) && GetMethod(kRemoveFromManagerInternal))
            InvokeEntry(kRemoveFromManagerInternal);
    }
    return IsBound(instance);
}

// --- script binding ---

void MonoBehaviour::ReleaseScriptCache()
{
    // The table lies inside the cache's own vector, so the pointer must go before the cache is
    // released. The member is cleared before Release as well, so that nothing reached from there
    // finds the old cache.
    m_Methods = nullptr;
    m_MethodCount = 0;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        MonoScriptCache::Release(cache);
    }
}

void MonoBehaviour::CheckMissingScript()
{
    // Reported in play mode only; otherwise a missing script passes silently.
    if ((m_ScriptCache == nullptr || m_ScriptCache->GetClass() == nullptr) && IsInPlayMode())
        ReportForObject(LogModeWarning, 1715, GetInstanceID(), "The referenced script on this Behaviour is missing!");
}

void MonoBehaviour::ReportScriptLostFromStoredData() const
{
    std::string file;
    int64_t object = 0;
    // Behaviours that did not come from stored data have no place to name, so nothing is reported
    // for them.
    if (!FindStoredPlace(GetInstanceID(), &file, &object))
        return;
    std::string what;
    MonoScript* script = FindScriptInMemory(m_ScriptInstanceID);
    // The cases run from the least known to the most: no ID, an ID that leads to no script in
    // memory, and a script whose assembly, class or class type is the obstacle.
    if (m_ScriptInstanceID == 0)
        what = "no script";
    else if (script == nullptr)
        what = "a reference to no script";
    else
    {
        // The script's own place, where it has one.
        std::string scriptPlace;
        int64_t scriptObject = 0;
        // Object 12 of the file level1 gives the addition " (object 12 of 'level1')".
        if (FindStoredPlace(script->GetInstanceID(), &scriptPlace, &scriptObject))
            scriptPlace = " (object " + std::to_string(static_cast<long long>(scriptObject)) + " of '" + scriptPlace + "')";
        const std::string className = script->GetFullName();
        what = "the script '" + ios::ShownText(script->GetName()) + "'" + scriptPlace;
        MonoManager* manager = GetMonoManager();
        // The missing assembly is tested before the missing class, since it explains the latter
        // and is the more useful thing to report.
        if (script->GetClass() == nullptr && manager != nullptr &&
            manager->FindAssembly(script->GetAssemblyName().c_str()) == nullptr)
            what += ", whose assembly '" + ios::ShownText(script->GetAssemblyName()) + "' the game does not have";
        else if (script->GetClass() == nullptr)
            what += script->GetScriptClassName().empty() ? ", which names no class"
                                      : ", whose class '" + ios::ShownText(className) + "' of '" +
                                            ios::ShownText(script->GetAssemblyName()) + "' the game's code does not have";
        else
            what += ", whose class the behaviour cannot run (" +
                    FormatScriptTypeMessage(script->GetScriptType(), className.c_str()) + ")";
    }
    ReportDamagedValueOfStoredObject(GetInstanceID(), "m_Script", what + ": the behaviour runs no script");
}

// Replaces wrapper, cache and instance in that order. The early returns leave a behaviour that has
// no method table or no instance, and the callers of its callbacks cope with both.
void MonoBehaviour::CreateScriptInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass, ScriptingObjectPtr managedObject,
                                         MonoScript* script)
{
    if (behaviour.GetInstance() != nullptr)
        behaviour.AttachManagedWrapper(nullptr);
    behaviour.ReleaseScriptCache();
    // Without a script object the stored ID stays as it was, so an unresolved reference is not
    // lost.
    if (script != nullptr)
        behaviour.m_ScriptInstanceID = script->GetInstanceID();

    // The script's own class takes precedence; klass counts only when there is no script object.
    ScriptingClassPtr cacheClass = script != nullptr ? script->GetClass() : klass;
    MonoScriptCache* cache = AcquireScriptMethodCache(cacheClass, 0, script != nullptr ? static_cast<Object*>(script)
                                                                                       : static_cast<Object*>(&behaviour));
    // Stored even if the type turns out to be unusable. The class and type can then still be asked
    // for, while the empty method table keeps callbacks from running.
    behaviour.m_ScriptCache = cache;
    if (cache == nullptr)
        return;
    // Must follow the storing of the cache, because GetScriptFullName can fall back on the class
    // found there.
    const std::string fullName = script != nullptr ? script->GetFullName() : behaviour.GetScriptFullName();
    if (!IsValidScriptType(cache->GetScriptType()))
    {
        if (IsInPlayMode())
            ReportForObject(LogModeWarning, 1562, behaviour.GetInstanceID(), "%s",
                            FormatScriptTypeMessage(cache->GetScriptType(), fullName.c_str()).c_str());
        return;
    }
    // Points into the cache's vector and is valid for as long as the behaviour holds the cache.
    behaviour.m_Methods = cache->methods.data();
    behaviour.m_MethodCount = cache->methods.size();

    // The managed object already exists, so it is only bound and its constructor is not run from
    // here.
    if (managedObject != nullptr)
    {
        BindScriptingObject(managedObject, &behaviour);
        return;
    }
    ScriptingObjectPtr instance = ScriptingObjectNew(cache->GetClass());
    if (instance == nullptr)
    {
        if (IsInPlayMode())
            ReportForObject(LogModeWarning, 1586, behaviour.GetInstanceID(),
                            "The script behaviour '%s' could not be instantiated!", fullName.c_str());
        return;
    }
    // Bound before the constructor runs, so that script code called from it already finds its
    // native object. An exception there is logged and the instance stays bound.
    BindScriptingObject(instance, &behaviour);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectRunDefaultCtor(instance, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, ScriptingObjectGetInstanceID(instance), nullptr);
}

void MonoBehaviour::Rebuild(ScriptingClassPtr klass, ScriptingObjectPtr existingObject)
{
    // Leaving comes before the exchange so that the old script still gets its removal callbacks;
    // joining afterwards registers the methods of the new one.
    if (IsAddedToManager())
        LeaveUpdateManagers();
    CreateScriptInstance(*this, klass, existingObject, FindScriptInMemory(m_ScriptInstanceID));
    if (IsAddedToManager())
        JoinUpdateManagers();
}

void MonoBehaviour::SetScript(int scriptInstanceID, ScriptingObjectPtr existingObject)
{
    // Setting the same script again changes nothing, unless the behaviour has an ID but no cache
    // yet, as after reading its stored data. An ID of 0 has no cache to wait for.
    if (scriptInstanceID == m_ScriptInstanceID && (m_ScriptCache != nullptr || scriptInstanceID == 0))
    {
        CheckMissingScript();
        return;
    }
    m_ScriptInstanceID = scriptInstanceID;
    // A behaviour read on the loading thread binds its script there: the
    // dereference that loads (and enters the instance-ID map) is the main
    // thread's; the loading thread takes the persistent manager's look-up.
    Object* resolved = CurrentThreadIsMainThread() ? PPtr<Object>(scriptInstanceID).Dereference()
                                                   : InstanceIDToObjectForRemap(scriptInstanceID, true);
    // The ID may lead to an object of another class; that is treated as no script, and the rebuild
    // gets a null class.
    MonoScript* script = resolved != nullptr && resolved->IsDerivedFromClassID(ClassID::MonoScript)
                             ? static_cast<MonoScript*>(resolved)
                             : nullptr;
    Rebuild(script != nullptr ? script->GetClass() : nullptr, existingObject);
}

void MonoBehaviour::SetClassAndInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingObject)
{
    if (klass == nullptr)
    {
        CheckMissingScript();
        return;
    }
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
    // A class without a script object is used directly; the errors further down likewise rebuild
    // from the class after their report.
    if (script == nullptr)
    {
        Rebuild(klass, existingObject);
        return;
    }
    if (!IsValidScriptType(script->GetScriptType()))
    {
        ReportError(LogModeError, 1657,
                    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                    ScriptingClassGetName(klass));
        Rebuild(klass, existingObject);
        return;
    }
    if (script->GetClass() != nullptr)
    {
        // Goes by ID here, so the script reference is kept as well as the class.
        SetScript(script->GetInstanceID(), existingObject);
        return;
    }
    ReportError(LogModeError, 1663, "Instance of %s couldn't be created. All script needs to successfully compile first!",
                ScriptingClassGetName(klass));
    Rebuild(klass, existingObject);
}

void MonoBehaviour::RebuildFromScript(const MonoBehaviour& source)
{
    Object* resolved = PPtr<Object>(source.m_ScriptInstanceID).Dereference();
    if (resolved != nullptr && resolved->IsDerivedFromClassID(ClassID::MonoScript))
    {
        // SetScript would return early for an unchanged ID. With 42 on both sides, the ID becomes
        // 0 here, 42 then differs from it and the rebuild takes place.
        if (source.m_ScriptInstanceID == m_ScriptInstanceID && m_ScriptCache != nullptr)
            m_ScriptInstanceID = 0;
        SetScript(source.m_ScriptInstanceID, nullptr);
    }
    else
        SetClassAndInstance(source.GetClass(), nullptr);
}

void MonoBehaviour::TransferScriptFields(StreamWriteVisitor& transfer)
{
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptInstance(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferScriptFields(StreamReadVisitor& transfer)
{
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptInstance(transfer, instance, GetClass(), m_ScriptCache);
    // Remembered even when there is no instance, so that ReportScriptLostFromStoredData can later
    // name the place of a behaviour whose script is missing.
    RememberStoredPlace(*this, transfer.GetCachedReader().GetSource());
}

void MonoBehaviour::TransferScriptFields(SwappedStreamReadVisitor& transfer)
{
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptInstance(transfer, instance, GetClass(), m_ScriptCache);
    RememberStoredPlace(*this, transfer.GetCachedReader().GetSource());
}

void MonoBehaviour::TransferScriptFields(PPtrRemapVisitor& transfer)
{
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptInstance(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferScriptFields(TypeTreeGenerateVisitor& transfer)
{
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptInstance(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferScriptFields(SafeReadVisitor& transfer)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // The enclosing node takes the script class's name, so that field renames
    // registered under the script class apply to its fields.
    ScriptingClassPtr klass = GetClass();
    if (klass != nullptr && transfer.HasCurrentField())
        transfer.CurrentField().requestedType = ScriptingClassGetName(klass);
    // The previous name is kept and put back after the transfer, so that the fields of an
    // enclosing read do not fall under this script's renames.
    const char* outer = transfer.SetScriptClassRead(klass != nullptr ? ScriptingClassGetName(klass) : "");
    TransferScriptInstance(transfer, instance, GetClass(), m_ScriptCache);
    transfer.SetScriptClassRead(outer);
    RememberStoredPlace(*this, transfer.GetCachedReader().GetSource());
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MonoBehaviour)

namespace
{
// Calls a static attribute query of the scripting manager's common table with
// the class's type object; a raised exception is logged and answers null.
ScriptingObjectPtr InvokeAttributeQuery(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    // A null class or a query the common table lacks answers null, the same as a query that raised
    // an exception.
    if (klass == nullptr || !method)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingClassGetTypeObject(klass));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    return exception == nullptr ? result : nullptr;
}
} // namespace

ScriptingArrayPtr MonoBehaviour::GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    return static_cast<ScriptingArrayPtr>(InvokeAttributeQuery(manager->GetCommonClasses().getRequiredComponents, klass));
}

ScriptingClassPtr MonoBehaviour::GetParentClassDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    ScriptingObjectPtr type =
        InvokeAttributeQuery(manager->GetCommonClasses().getParentTypeDisallowingMultipleInclusion, klass);
    // The query answers a managed type object, which is turned back into a class; null means that
    // no such parent was found or that the query failed.
    return type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
}
