// Natives of the GUI state calls of GUIUtility and GUILayoutUtility, the
// managed GUIUtility members and the frame of a GUI pass.
#include "scriptapi/gui/GUIUtility.h"
#include "gui/GUIEventRecord.h"
#include "gui/GUIState.h"
#include "gui/GUIStyle.h"
#include "gui/IMGUIUtils.h"
#include "platform/runtime/MrtRegistry.h"
#include "scripting/MonoBehaviour.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/math/GUIStateObjectCache.h"

namespace icall
{
int32_t GUIUtility_GetControlID(int32_t hint, QuarnEngine::FocusType focus)
{
    // The focus type crosses into the native state as its plain number, for example Keyboard as 1.
    return GetGUIState().GetControlID(hint, static_cast<int>(focus));
}

int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, QuarnEngine::FocusType focus,
                                                            QuarnEngine::Rect* rect)
{
    // The managed rectangle arrives by address and is copied into the native type, so the caller's
    // value is not modified.
    const Rectf r(rect->m_X, rect->m_Y, rect->m_Width, rect->m_Height);
    return GetGUIState().GetControlIDWithRect(hint, static_cast<int>(focus), r);
}

// Hot control sits in the separate m_ControlState object, while keyboard control below is a field
// of the GUI state itself; setting one leaves the other alone.
int32_t GUIUtility_Internal_GetHotControl() { return GetGUIState().m_ControlState->hotControl; }
void GUIUtility_Internal_SetHotControl(int32_t value) { GetGUIState().m_ControlState->hotControl = value; }
int32_t GUIUtility_get_keyboardControl() { return GetGUIState().m_KeyboardControl; }
void GUIUtility_set_keyboardControl(int32_t value) { GetGUIState().m_KeyboardControl = value; }

// The mode argument is ignored, so modes 0 and 2, for example, both return the wrapper of the same
// skin.
QuarnEngine::GUISkin* GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    // One built-in skin serves every skin mode.
    return WrapperOf<QuarnEngine::GUISkin>(GetDefaultGUISkin(0));
}

void GUIUtility_Internal_ExitGUI() {}
int32_t GUIUtility_Internal_GetGUIDepth() { return GetGUIState().m_OnGUIDepth; }
// Normalises the flag to 0 or 1, so an argument of 5 is stored as 1.
void GUIUtility_set_mouseUsed(int32_t value) { GetGUIState().mouseUsed = value != 0 ? 1 : 0; }

QuarnEngine::Rect GUILayoutUtility_Internal_GetWindowRect(int32_t windowID)
{
    const Rectf r = IMGUI::GetWindowRect(GetGUIState(), windowID);
    return QuarnEngine::Rect(r.x, r.y, r.width, r.height);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, QuarnEngine::Rect* rect)
{
    IMGUI::MoveWindow(GetGUIState(), windowID, Rectf(rect->m_X, rect->m_Y, rect->m_Width, rect->m_Height));
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

namespace
{

// Layout modes of EndGUI.
constexpr int32_t kLayoutAll = 1;
// EndGUI compares its layoutType with these two values; another number, such as 0, runs no layout
// but still gets the rest of the end-of-pass work.
constexpr int32_t kLayoutToScreen = 2;

constexpr const char* kNotInsideOnGUI = "You can only call GUI functions from inside OnGUI.";

} // namespace

GUIUtilityStatics* GUIUtility::Statics() { return mrt::StaticFields<GUIUtilityStatics>(mrt::GetClass<GUIUtility>()); }

void GUIUtility::StaticConstructor()
{
    // Takes the static block straight from the class rather than through Statics(), since this is
    // the code that fills it in. skinMode and ownerID are left for BeginGUI to set.
    GUIUtilityStatics* s = static_cast<GUIUtilityStatics*>(mrt::GetClass<GUIUtility>()->staticFields);
    s->screenPointOffset = Vector2(0.0f, 0.0f);
    s->hasKeyboardFocus = false;
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus) { return QUARN_ICALL(GUIUtility_GetControlID)(hint, focus); }
// Without a hint the control is requested with hint 0.
int32_t GUIUtility::GetControlID(FocusType focus) { return GetControlID(0, focus); }
int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus, Rect position)
{
    return Internal_GetNextControlID2(hint, focus, position);
}
int32_t GUIUtility::Internal_GetNextControlID2(int32_t hint, FocusType focus, Rect rect)
{
    // rect is this method's own by-value copy, so its address is valid for the whole native call
    // and the caller's rectangle stays untouched.
    return QUARN_ICALL(GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2)(hint, focus, &rect);
}

int32_t GUIUtility::get_hotControl() { return Internal_GetHotControl(); }
void GUIUtility::set_hotControl(int32_t value) { Internal_SetHotControl(value); }
int32_t GUIUtility::Internal_GetHotControl() { return QUARN_ICALL(GUIUtility_Internal_GetHotControl)(); }
void GUIUtility::Internal_SetHotControl(int32_t value) { QUARN_ICALL(GUIUtility_Internal_SetHotControl)(value); }
int32_t GUIUtility::get_keyboardControl() { return QUARN_ICALL(GUIUtility_get_keyboardControl)(); }
void GUIUtility::set_keyboardControl(int32_t value) { QUARN_ICALL(GUIUtility_set_keyboardControl)(value); }
// The managed bool is converted to the integer form that the internal call takes.
void GUIUtility::set_mouseUsed(bool value) { QUARN_ICALL(GUIUtility_set_mouseUsed)(ScriptingBool(value)); }

mrt::Object* GUIUtility::GetStateObject(mrt::SystemType* t, int32_t controlID)
{
    // The lookup is keyed by type and control ID together. The typed overload in the header passes
    // its class through here and then checks the cast.
    return GUIStateObjectCache::Lookup(t, controlID);
}

void GUIUtility::CheckOnGUI()
{
    // Depth 0 raises and depth 1 or more passes. Controls such as DoTextField call this before
    // they fetch their state object or read the current event.
    if (Internal_GetGUIDepth() <= 0)
    {
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", kNotInsideOnGUI);
    }
}

int32_t GUIUtility::Internal_GetGUIDepth() { return QUARN_ICALL(GUIUtility_Internal_GetGUIDepth)(); }

// Uses the mode that BeginGUI stored for the running pass, so the result belongs to that pass and
// not to a fixed setting.
GUISkin* GUIUtility::GetDefaultSkin() { return Internal_GetDefaultSkin(Statics()->skinMode); }
GUISkin* GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    return QUARN_ICALL(GUIUtility_Internal_GetDefaultSkin)(skinMode);
}
void GUIUtility::Internal_ExitGUI() { QUARN_ICALL(GUIUtility_Internal_ExitGUI)(); }

// Opens a pass by recording its mode and owner and resetting the per-pass GUI values. EndGUI reads
// ownerID back, so this has to run before it.
void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    GUIUtilityStatics* s = Statics();
    s->skinMode = skinMode;
    s->ownerID = instanceID;
    // Clears the current skin, so one assigned during an earlier callback does not carry over into
    // this pass.
    GUI::set_skin(nullptr);
    // With useGUILayout 0 no layout record is selected or begun here. Otherwise the owner's record
    // is selected first and then begun for the same instance ID.
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectRecord(instanceID, false);
        GUILayoutUtility::BeginOwner(instanceID);
    }
    // Starts the pass with the changed flag down, so that a true value later means a control in
    // this pass reported an edit, as DoTextField does when its keyboard is done.
    GUI::set_changed(false);
}

// Closes a pass: runs the requested layout if the current event is a layout event, selects the
// owner's record again, clears the temporary contents and then exits the GUI. The exit call is
// made whether or not one of those steps raises.
void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        // Fetching the event can itself raise, so it sits inside the try block and the exit call
        // below still happens.
        if (Event::CurrentOrRaise()->get_type() == kGUILayout)
        {
            if (layoutType == kLayoutAll)
                GUILayoutUtility::LayoutAll();
            else if (layoutType == kLayoutToScreen)
                GUILayoutUtility::LayoutToScreen();
        }
        // Comes after the layout calls, so they work on the record that was selected while the
        // script ran. ownerID is the instance ID given to BeginGUI.
        GUILayoutUtility::SelectRecord(Statics()->ownerID, false);
        GUIContent::ClearTempContents();
    }
    catch (...)
    {
        // Leaves the GUI before passing the exception on; the rethrow keeps the original exception
        // for the caller.
        Internal_ExitGUI();
        throw;
    }
    // Stays outside the try block so that a failure in the exit call itself does not lead to a
    // second one from the handler.
    Internal_ExitGUI();
}

// Tells the caller whether an exception was just a request to leave the pass. True means it was
// consumed and the GUI has been exited; false means nothing was done and the exception is still
// the caller's to handle.
bool GUIUtility::EndGUIFromException(mrt::Exception* exception)
{
    if (exception == nullptr)
        return false;
    mrt::Class* exitClass = mrt::GetClass<GUIExitException>();
    // Compares exact classes and looks one level deep. A GUIExitException, or another exception
    // directly wrapping one, matches; one wrapped twice, or a class derived from it, does not.
    const bool isExit = exception->klass == exitClass ||
                        (exception->innerException != nullptr && exception->innerException->klass == exitClass);
    if (!isExit)
        return false;
    Internal_ExitGUI();
    return true;
}

void GUIExitException::Constructor()
{
    // The base constructor of System.Exception leaves every field empty.
}

MRT_ENUM(FocusType, kQuarnEngineImage, "QuarnEngine", "FocusType") {}

MRT_CLASS(GUIExitException, mrt::Exception, kQuarnEngineImage, "QuarnEngine", "GUIExitException")
{
    c.Method<&GUIExitException::Constructor>(".ctor", kManagedSpecial);
}

MRT_CLASS(GUIUtility, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIUtility")
{
    c.StaticField("skinMode", &GUIUtilityStatics::skinMode, mrt::kFieldFamily);
    c.StaticField("ownerID", &GUIUtilityStatics::ownerID, mrt::kFieldFamily);
    c.StaticField("screenPointOffset", &GUIUtilityStatics::screenPointOffset, mrt::kFieldFamily);
    c.StaticField("hasKeyboardFocus", &GUIUtilityStatics::hasKeyboardFocus, mrt::kFieldFamily);
    // Registers the initialiser that gives screenPointOffset and hasKeyboardFocus their starting
    // values.
    c.StaticConstructor<&GUIUtility::StaticConstructor>();
    // The three overloads share one managed name, so each cast selects the C++ function by its
    // parameter list.
    c.Method<static_cast<int32_t (*)(int32_t, FocusType)>(&GUIUtility::GetControlID)>("GetControlID");
    c.Method<static_cast<int32_t (*)(FocusType)>(&GUIUtility::GetControlID)>("GetControlID");
    c.Method<static_cast<int32_t (*)(int32_t, FocusType, Rect)>(&GUIUtility::GetControlID)>("GetControlID");
    c.Method<&GUIUtility::Internal_GetNextControlID2>("Internal_GetNextControlID2", kManagedPrivate);
    c.Method<&GUIUtility::get_hotControl>("get_hotControl", kManagedSpecial);
    c.Method<&GUIUtility::set_hotControl>("set_hotControl", kManagedSpecial);
    c.Method<&GUIUtility::Internal_GetHotControl>("Internal_GetHotControl", kManagedPrivate);
    c.Method<&GUIUtility::Internal_SetHotControl>("Internal_SetHotControl", kManagedPrivate);
    c.Method<&GUIUtility::get_keyboardControl>("get_keyboardControl", kManagedSpecial);
    c.Method<&GUIUtility::set_keyboardControl>("set_keyboardControl", kManagedSpecial);
    c.Method<&GUIUtility::set_mouseUsed>("set_mouseUsed", kManagedSpecial);
    // The cast names the overload that takes a type object; the typed template in the header is a
    // C++ convenience and is not registered.
    c.Method<static_cast<mrt::Object* (*)(mrt::SystemType*, int32_t)>(&GUIUtility::GetStateObject)>("GetStateObject");
    c.Method<&GUIUtility::CheckOnGUI>("CheckOnGUI");
    c.Method<&GUIUtility::Internal_GetGUIDepth>("Internal_GetGUIDepth", kManagedPrivate);
    c.Method<&GUIUtility::GetDefaultSkin>("GetDefaultSkin");
    c.Method<&GUIUtility::Internal_GetDefaultSkin>("Internal_GetDefaultSkin", kManagedPrivate);
    c.Method<&GUIUtility::Internal_ExitGUI>("Internal_ExitGUI", kManagedPrivate);
    // The pass functions are looked up by these strings, so renaming one here would break the
    // engine's call to it even though the C++ still compiles.
    c.Method<&GUIUtility::BeginGUI>("BeginGUI", kManagedPrivate);
    c.Method<&GUIUtility::EndGUI>("EndGUI", kManagedPrivate);
    c.Method<&GUIUtility::EndGUIFromException>("EndGUIFromException", kManagedPrivate);
}
} // namespace QuarnEngine

void RegisterGUIUtilityInternalCalls()
{
    // Expands both lists from the header, the same ones that declare the call slots, so a native
    // added to a list gets its slot and its registration together.
    QUARN_GUIUTILITY_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
    QUARN_GUILAYOUTUTILITY_WINDOW_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
