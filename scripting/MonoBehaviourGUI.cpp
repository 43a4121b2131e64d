// The GUI side of script behaviours: joining the GUI manager's list when the
// script has OnGUI, the per-behaviour control-ID list, and the GUI call that
// runs OnGUI inside the managed GUI pass (GUIUtility.BeginGUI / EndGUI).
#include "gui/GUIManager.h"
#include "gui/GUIState.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"

namespace
{
// The pointer has to come from a MonoBehaviour*, as the owner set in JoinGUIManager does, because
// a cast back from void* applies no base-class adjustment.
bool CallBehaviourGUI(void* object, int layoutType, int skinMode)
{
    return static_cast<MonoBehaviour*>(object)->DoGUI(layoutType, skinMode);
}

ObjectGUIState& BehaviourObjectGUIState(void* object)
{
    return static_cast<MonoBehaviour*>(object)->GetObjectGUIState();
}

// Runs one managed GUI-pass method; the exception it raised, or null.
ScriptingExceptionPtr InvokeGUIMethod(ScriptingInvocation& invocation)
{
    // A method that was not found counts as a call without an exception, so the GUI pass goes on
    // without it.
    if (!invocation.method)
        return nullptr;
    // Logging is held back because DoGUI asks the managed handler first and only then decides
    // whether to log.
    invocation.logsException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception;
}
} // namespace

void MonoBehaviour::JoinGUIManager()
{
    GUIManager* manager = GetGUIManagerPtr();
    if (manager == nullptr)
        return;
    m_GUINode.owner = this;
    m_GUINode.instanceID = GetInstanceID();
    m_GUINode.guiCall = &CallBehaviourGUI;
    m_GUINode.objectStateCall = &BehaviourObjectGUIState;
    manager->AddGUIBehaviour(m_GUINode);
}

ObjectGUIState& MonoBehaviour::GetObjectGUIState() { return m_ObjectGUIState.Get(); }

// True only when the whole pass ran without an exception and the event ended as used. The early
// exits come before any GUI state is opened, so they have nothing to unwind.
bool MonoBehaviour::DoGUI(int layoutType, int skinMode)
{
    ScriptingObjectPtr instance = GetInstance();
    ScriptingMethodPtr onGUI = GetMethod(kGUI);
    if (instance == nullptr || !onGUI)
        return false;
    MonoManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return false;
    const CommonScriptingClasses& common = scripting->GetCommonClasses();

    GUIState& state = GetGUIState();
    state.m_ClipState.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(GetObjectGUIState());

    const int instanceID = GetInstanceID();
    ScriptingInvocation begin(common.beginGUI);
    begin.arguments.AddInt(skinMode);
    begin.arguments.AddInt(instanceID);
    begin.arguments.AddInt(layoutType);
    ScriptingExceptionPtr exception = InvokeGUIMethod(begin);
    if (exception == nullptr)
    {
        ScriptingInvocation call(onGUI);
        call.object = instance;
        call.contextInstanceID = instanceID;
        exception = InvokeGUIMethod(call);
    }
    // EndGUI runs only after both earlier calls came back without an exception; a failure in any
    // of the three takes the shared path below.
    if (exception == nullptr)
    {
        ScriptingInvocation end(common.endGUI);
        end.arguments.AddInt(layoutType);
        exception = InvokeGUIMethod(end);
    }

    if (exception != nullptr)
    {
        bool handled = false;
        if (common.endGUIFromException)
        {
            ScriptingInvocation fromException(common.endGUIFromException);
            fromException.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
            // No exception pointer is passed to this call, so an exception raised by the handler
            // itself is logged by the invocation instead of being collected.
            fromException.logsException = true;
            handled = fromException.InvokeReturningBool();
        }
        GUIState& after = GetGUIState();
        // EndGUI may not have completed, so the clips are cleared outright instead of being closed
        // through the clip state's EndOnGUI.
        after.m_ClipState.Clear();
        // The next behaviour of the dispatch reads the pointer in absolute
        // coordinates again, not in this behaviour's innermost clip.
        after.m_ClipState.RestoreAbsolutePointer(after.GetCurrentEvent());
        after.EndOnGUI();
        // Without a managed handler the flag is still false, so the exception is logged here.
        if (!handled)
            LogScriptingException(exception, instanceID, nullptr);
        return false;
    }

    // The closing order mirrors the opening one: the GUI state was begun last and ends first, then
    // the clip state.
    state.EndOnGUI();
    GUIEventRecord& event = state.GetCurrentEvent();
    state.m_ClipState.EndOnGUI(event);
    return event.type == kGUIUsed;
}
