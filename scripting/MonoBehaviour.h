#pragma once
class IAnimationBinding;
#include "scene/Behaviour.h"
#include "gui/GUIBehaviourLink.h"
#include "core/utility/LinkedList.h"
#include "scene/PPtr.h"
#include "scripting/ScriptingTypes.h"
#include <string>
#include <type_traits>

class AudioCustomFilter;
class Camera;
namespace FMOD
{
class DSP;
}
class MonoScript;
class RenderTexture;
struct MonoScriptCache;
struct Coroutine;

// Link of a coroutine record into its behaviour's list: circular, doubly
// linked through the behaviour's head node; an unlinked node has null links.
struct CoroutineListNode
{
    CoroutineListNode* prev = nullptr;
    CoroutineListNode* next = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

// A script component or scriptable object: a behaviour bound to a managed
// script instance (the object's managed wrapper) of its script's class. The
// script's callbacks come from the class's shared callback cache and run at
// the points of the object life cycle: Awake and OnEnable when it joins the
// update managers, Start before its first per-frame callback, Update,
// FixedUpdate and LateUpdate from the managers, OnDisable when it leaves them
// and OnDestroy when it is destroyed.
class MonoBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    // Class hooks run by the class registry: the script message forwarder of
    // the class.
    static void InitializeClass();
    static void CleanupClass();
    // The binding of script "m_Enabled" curves; null without the animation module.
    static const IAnimationBinding* GetEnabledAnimationBinding();

    // Object, Component and Behaviour operations.
    void ReleaseBeforeDelete() override;
    void AfterLoad(int loadMode) override;
    void ResetUsingContext() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptBehaviourVirtual() const override { return true; }
    uint32_t GetHandledMessageMask() override;
    void BeforeDestroy() override;
    void Deactivate(Quarn::DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;

    // The Behaviour fields, m_Script, m_Name; a read binds the script read;
    // then the fields of the script instance, when there is one.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- script binding ---

    // The instance ID of the behaviour's script asset (0 without one).
    int GetScriptInstanceID() const { return m_ScriptInstanceID; }
    void SetScriptInstanceID(int instanceID) { m_ScriptInstanceID = instanceID; }
    // The execution order of the behaviour's script when the script is in
    // memory; 0 otherwise.
    int GetScriptExecutionOrder() const;
    // Binds the script (may load it) and rebuilds the instance when it
    // changed; an unchanged reference only checks for a missing script.
    void SetScript(int scriptInstanceID, ScriptingObjectPtr existingObject);
    // Binds by class: through the class's script asset when the scripting
    // manager knows one, else the class alone.
    void SetClassAndInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingObject);
    // A clone's binding: the source's script when it resolves, else its class.
    void RebuildFromScript(const MonoBehaviour& source);
    // Drops the current instance and creates one of the script's class (or of
    // the class when no script is given), or binds the existing object.
    static void CreateScriptInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass, ScriptingObjectPtr managedObject,
                                     MonoScript* script);

    // Attribute queries on a script class, answered by the managed attribute
    // helper: the component types the class requires (a managed array, null
    // when none), and the nearest class of its chain of which a game object
    // may hold only one (null when none). Null class or no scripting manager:
    // null.
    static ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass);
    static ScriptingClassPtr GetParentClassDisallowingMultipleInclusion(ScriptingClassPtr klass);

    // The managed script instance (null when none).
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptingObject(); }
    bool HasInstance() const { return GetInstance() != nullptr; }
    // The cached class (null without cache); the same under its older name.
    ScriptingClassPtr GetClass() const;
    ScriptingClassPtr GetScriptClass() const { return GetClass(); }
    // The cache's script type; -1 without a cache.
    int GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The callback-table entry (empty without a table).
    ScriptingMethodPtr GetMethod(int index) const;
    // The kit unit of the script's audio filter: made on first request, only
    // for a script with "OnAudioFilterRead" on an object active in the
    // hierarchy; null without an audio module.
    FMOD::DSP* GetOrCreateAudioCustomFilter();
    // The unit of an existing filter, or null; never makes one.
    FMOD::DSP* GetAudioCustomFilterDSP() const;
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }
    std::string GetScriptClassName() const;
    std::string GetScriptFullName() const;
    // True for a state-machine template that never runs callbacks itself.
    bool IsScriptTemplate() const;

    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }

    // The unused-asset collector's step before unloading: OnDisable and
    // OnDisableINTERNAL of scriptable objects and of state-machine behaviours
    // that are not templates. True when nothing is left to run or the
    // instance is still bound afterwards.
    bool InvokeCachedCallbackPair();

    // The Start step: Main, then Start (each as a possible coroutine), once
    // in the behaviour's life.
    void CallStart();
    // "OnRenderObject" (the render manager calls it for every behaviour on
    // its list): the Start step, then the callback while the game object is
    // active.
    void RenderObject();
    ListNode<MonoBehaviour>& GetRenderObjectNode() { return m_RenderObjectNode; }
    // "OnRenderImage" (the camera's image effects call it): the Start step,
    // then the callback with the source and destination textures.
    void RenderImage(RenderTexture* source, RenderTexture* destination);

    // Delayed invokes: calls the named parameterless method after the delay,
    // every repeat rate seconds when that is not 0. A repeat rate that is
    // neither 0 nor above 0.00001 raises QuarnException before anything is
    // scheduled.
    static void InvokeDelayed(MonoBehaviour* behaviour, ScriptingStringPtr name, float delay, float repeatRate);
    // Cancels the behaviour's invokes of exactly that name / all of them.
    static void CancelInvokeNamed(MonoBehaviour* behaviour, ScriptingStringPtr name);
    static void CancelInvokeAllDelayed(MonoBehaviour* behaviour);

    // The coroutine list (records of the coroutines this behaviour runs).
    CoroutineListNode& GetCoroutineList() { return m_Coroutines; }

    // --- GUI (scripting/MonoBehaviourGUI.cpp) ---

    // Runs OnGUI for the GUI state's current event inside the managed GUI
    // pass (GUIUtility.BeginGUI / EndGUI), with the clip stack and the GUI
    // state begun and ended around it. False without an instance or OnGUI,
    // and after an exception; otherwise whether the event was used.
    bool DoGUI(int layoutType, int skinMode);
    // The behaviour's control-ID list, created on first request.
    ObjectGUIState& GetObjectGUIState();
    // Links the behaviour into the GUI manager's list (nothing without one).
    void JoinGUIManager();

private:
    // Invokes a callback-table entry without arguments, exceptions logged
    // with this instance ID. False when it raised an exception.
    bool InvokeEntry(int index);
    // The instance still points back at a live engine object.
    static bool IsBound(ScriptingObjectPtr instance);
    bool IsStillBound() const { return IsBound(GetInstance()); }
    bool IsGameObjectActive() const;
    // The Awake step: did-awake set, Awake in the reporting form; an
    // exception disables the behaviour.
    void CallAwake();
    // The game object's camera (exactly class Camera), or null.
    Camera* GetGameObjectCamera() const;
    static void RenderImageFilterCallback(Quarn::Component* target, RenderTexture* source, RenderTexture* destination);
    void Rebuild(ScriptingClassPtr klass, ScriptingObjectPtr existingObject);
    void CheckMissingScript();
    // A behaviour read from a file that binds no script class runs nothing
    // its data meant: its file is damaged, named with what the behaviour
    // lacks (no script, a reference to none, or a script whose class the
    // game's code does not have or cannot run). One made at run time is
    // left to the missing script's warning.
    void ReportScriptLostFromStoredData() const;
    void ReleaseScriptCache();
    void DeleteAudioCustomFilter();
    void CallUpdateEntry(int index);
    // The script instance's fields through one back end's visitor; nothing
    // without an instance.
    void TransferScriptFields(StreamWriteVisitor& transfer);
    void TransferScriptFields(StreamReadVisitor& transfer);
    void TransferScriptFields(SwappedStreamReadVisitor& transfer);
    void TransferScriptFields(PPtrRemapVisitor& transfer);
    void TransferScriptFields(TypeTreeGenerateVisitor& transfer);
    void TransferScriptFields(SafeReadVisitor& transfer);

    int m_ScriptInstanceID = 0;
    std::string m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    // The cache's method array, null when there is no valid script.
    const ScriptingMethodPtr* m_Methods = nullptr;
    size_t m_MethodCount = 0;
    CoroutineListNode m_Coroutines;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    GUIBehaviourLink m_GUINode;
    ListNode<MonoBehaviour> m_RenderObjectNode;
    ObjectGUIStateHolder m_ObjectGUIState;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
};

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<MonoScript> script(m_ScriptInstanceID);
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
    {
        // The script reference is matched by name whatever its stored type.
        const bool previous = transfer.SetMatchCompoundFieldsByName(true);
        transfer.Transfer(script, "m_Script", 0);
        transfer.SetMatchCompoundFieldsByName(previous);
    }
    else
        transfer.Transfer(script, "m_Script", 0);
    transfer.Transfer(m_Name, "m_Name", 1);
    transfer.Align();
    // A read binds the script read before its fields are read, so they go
    // into an instance of the stored script's class.
    if (transfer.IsReading() || script.GetInstanceID() != m_ScriptInstanceID)
        SetScript(script.GetInstanceID(), nullptr);
    TransferScriptFields(transfer);
}

namespace Quarn
{
class GameObject;
}

// How far the script behaviours of the scenes read from files came: how many
// were read before the first behaviour started (the count stops there), and
// how many of all behaviours started (their Start step ran, or their first
// update) since the process began or the last reset. A run that read scene
// behaviours none of which started never ran its game.
struct ScriptBehaviourStarts
{
    size_t sceneBehavioursRead = 0;
    size_t started = 0;
};
ScriptBehaviourStarts GetScriptBehaviourStarts();
void ResetScriptBehaviourStarts();

// Calls the named method with the argument on every script component of the
// game object that has it, in component order; false when none had it or the
// game object is not active. Stops after a receiver destroyed the game object.
bool SendMessageToBehaviours(Quarn::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool SendMessageToBehavioursString(Quarn::GameObject& gameObject, const std::string& methodName, ScriptingObjectPtr argument);
// The same for the game object and then, recursively, the game objects of its
// transform's children as they are after its own receivers ran; true when
// any of them had a receiver.
bool BroadcastMessageToBehaviours(Quarn::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool BroadcastMessageToBehavioursString(Quarn::GameObject& gameObject, const std::string& methodName,
                                        ScriptingObjectPtr argument);
// The same for the game object and then its transform's parents up to the
// root; true when any of them had a receiver.
bool SendMessageUpwardsToBehaviours(Quarn::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
