// Natives of the script keyboard over the shell's keyboard object, the
// managed TouchScreenKeyboard members that call them, and their registration.
#include "scriptapi/gui/TouchScreenKeyboard.h"
#include "core/memory/MemoryManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include "scripting/ScriptingRuntime.h"
#include "input/ScreenKeyboard.h"
#include <string>

using QuarnEngine::TouchScreenKeyboard;
using QuarnEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;

namespace
{
// Gives null both for a null wrapper and for one whose native object is gone. Most natives below
// pass that null on to the ScreenKeyboard functions; set_text tests for it first.
ScreenKeyboardState* NativeKeyboard(TouchScreenKeyboard* self)
{
    return self != nullptr ? static_cast<ScreenKeyboardState*>(self->m_Ptr) : nullptr;
}

void DeleteNativeKeyboard(TouchScreenKeyboard* self)
{
    ScreenKeyboardState* native = NativeKeyboard(self);
    if (native == nullptr)
        return;
    // Cleared first: a second Destroy finds nothing to free.
    self->m_Ptr = nullptr;
    // Uses the same memory label as the QuarnNew in the constructor helper; the two have to be
    // changed together.
    QuarnDelete(native, kMemDefault);
}
} // namespace

namespace icall
{
void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard* self,
                                                   TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                                                   mrt::String* text, mrt::String* textPlaceholder)
{
    // With either pointer null nothing is created, and an existing native object is left alone.
    if (self == nullptr || arguments == nullptr)
        return;
    // These locals own the characters passed to the native constructor below, so the c_str
    // pointers hold only until this function returns.
    const std::string utf8Text = ScriptingStringToCpp(text);
    const std::string utf8Placeholder = ScriptingStringToCpp(textPlaceholder);
    // A wrapper constructed again would otherwise lose its first object.
    DeleteNativeKeyboard(self);
    // The delete above reads m_Ptr first, so a new wrapper must start with it null. The flags
    // arrive as integers, and any non-zero value counts as true.
    self->m_Ptr = QuarnNew<ScreenKeyboardState>(kMemDefault, utf8Text.c_str(), static_cast<int>(arguments->keyboardType),
                                                arguments->autocorrection != 0, arguments->multiline != 0,
                                                arguments->secure != 0, arguments->alert != 0, utf8Placeholder.c_str());
}

void TouchScreenKeyboard_Destroy(TouchScreenKeyboard* self) { DeleteNativeKeyboard(self); }

mrt::String* TouchScreenKeyboard_get_text(TouchScreenKeyboard* self)
{
    const std::string text = ScreenKeyboardGetText(NativeKeyboard(self));
    // Built from pointer and length, so a zero character inside the text does not cut it short.
    return ScriptingStringNewLen(text.data(), text.size());
}

void TouchScreenKeyboard_set_text(TouchScreenKeyboard* self, mrt::String* value)
{
    ScreenKeyboardState* native = NativeKeyboard(self);
    // On a destroyed or never constructed wrapper the new text is dropped without an error.
    if (native != nullptr)
        ScreenKeyboardSetText(native, ScriptingStringToCpp(value));
}

// Takes no keyboard: the setting is passed on for the input field as a whole and is not stored in
// a wrapper.
void TouchScreenKeyboard_set_hideInput(int32_t value) { ScreenKeyboardSetInputHidden(value != 0); }

void TouchScreenKeyboard_set_active(TouchScreenKeyboard* self, int32_t value)
{
    ScreenKeyboardSetActive(NativeKeyboard(self), value != 0);
}

int32_t TouchScreenKeyboard_get_done(TouchScreenKeyboard* self)
{
    // The result crosses the native boundary as an int32_t, which get_done turns back into a bool
    // by comparing with zero.
    return ScriptingBool(ScreenKeyboardIsDone(NativeKeyboard(self)));
}
} // namespace icall

namespace QuarnEngine
{
void TouchScreenKeyboard::Constructor(mrt::String* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                      bool secure, bool alert, mrt::String* textPlaceholder)
{
    // Five settings travel in one struct, while the two strings are passed beside it. Every field
    // is assigned here, since the local struct is not cleared first.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    // The native helper casts this back to int, so a negative type survives the trip: -1 travels
    // as 4294967295 and arrives as -1.
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, mrt::String* text, mrt::String* textPlaceholder)
{
    // The struct lives on the stack of Constructor. That is enough because the native reads the
    // fields during the call and keeps no pointer to the struct.
    QUARN_ICALL(TouchScreenKeyboard_InternalConstructorHelper)(this, &arguments, text, textPlaceholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(mrt::String* text, int32_t keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert, mrt::String* textPlaceholder)
{
    // This creates only the managed wrapper. The native keyboard comes from the Constructor call
    // that follows, so the wrapper is not returned before both exist.
    TouchScreenKeyboard* keyboard = NewOrRaise<TouchScreenKeyboard>();
    keyboard->Constructor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(mrt::String* text, int32_t keyboardType, bool autocorrection,
                                               bool multiline, bool secure)
{
    // Fills in the alert flag and the placeholder, then uses the full overload, so both forms
    // create a keyboard in the same way.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, mrt::StringNew(""));
}

mrt::String* TouchScreenKeyboard::get_text() { return QUARN_ICALL(TouchScreenKeyboard_get_text)(this); }
void TouchScreenKeyboard::set_text(mrt::String* value) { QUARN_ICALL(TouchScreenKeyboard_set_text)(this, value); }
bool TouchScreenKeyboard::get_done() { return QUARN_ICALL(TouchScreenKeyboard_get_done)(this) != 0; }
void TouchScreenKeyboard::set_active(bool value)
{
    // The native takes an int32_t, so the bool is converted here and tested against zero on the
    // other side.
    QUARN_ICALL(TouchScreenKeyboard_set_active)(this, ScriptingBool(value));
}
void TouchScreenKeyboard::set_hideInput(bool value)
{
    QUARN_ICALL(TouchScreenKeyboard_set_hideInput)(ScriptingBool(value));
}
// Frees the native object at once instead of waiting for the finalizer. The wrapper itself stays
// valid, but from then on its natives see a null keyboard.
void TouchScreenKeyboard::Destroy() { QUARN_ICALL(TouchScreenKeyboard_Destroy)(this); }

void TouchScreenKeyboard::Finalize()
{
    // Goes through Destroy, so a wrapper that a script has already destroyed is finalized without
    // a second free: its m_Ptr is null by then.
    FinalizeAfterCleanup(this, [this] { Destroy(); });
}

using Arguments = TouchScreenKeyboard_InternalConstructorHelperArguments;

MRT_VALUETYPE(Arguments, kQuarnEngineImage, "QuarnEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
{
    // Constructor fills these same five fields and the native helper reads them, so a new setting
    // needs a change in all three places.
    c.Field("keyboardType", &Arguments::keyboardType, mrt::kFieldPublic);
    c.Field("autocorrection", &Arguments::autocorrection, mrt::kFieldPublic);
    c.Field("multiline", &Arguments::multiline, mrt::kFieldPublic);
    c.Field("secure", &Arguments::secure, mrt::kFieldPublic);
    c.Field("alert", &Arguments::alert, mrt::kFieldPublic);
}

MRT_CLASS(TouchScreenKeyboard, mrt::Object, kQuarnEngineImage, "QuarnEngine", "TouchScreenKeyboard")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Field("m_Ptr", &TouchScreenKeyboard::m_Ptr, mrt::kFieldPrivate);
    c.Method<&TouchScreenKeyboard::Constructor>(".ctor", kManagedSpecial);
    c.Method<&TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper>(
        "TouchScreenKeyboard_InternalConstructorHelper", kManagedPrivate);
    // Both overloads are published as "Open" and are told apart by their parameters. The cast
    // selects which C++ overload each entry binds to.
    c.Method<static_cast<TouchScreenKeyboard* (*)(mrt::String*, int32_t, bool, bool, bool, bool, mrt::String*)>(
        &TouchScreenKeyboard::Open)>("Open");
    c.Method<static_cast<TouchScreenKeyboard* (*)(mrt::String*, int32_t, bool, bool, bool)>(
        &TouchScreenKeyboard::Open)>("Open");
    c.Method<&TouchScreenKeyboard::get_text>("get_text", kManagedSpecial);
    c.Method<&TouchScreenKeyboard::set_text>("set_text", kManagedSpecial);
    c.Method<&TouchScreenKeyboard::get_done>("get_done", kManagedSpecial);
    c.Method<&TouchScreenKeyboard::set_active>("set_active", kManagedSpecial);
    c.Method<&TouchScreenKeyboard::set_hideInput>("set_hideInput", kManagedSpecial);
    c.Method<&TouchScreenKeyboard::Destroy>("Destroy");
    // Declared virtual under this name, which is how a managed runtime finds the finalizer that
    // overrides the one of the base object.
    c.Method<&TouchScreenKeyboard::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace QuarnEngine

// Expands the list of natives once with the registering macro, so a native missing from that list
// is not registered here.
void RegisterTouchScreenKeyboardInternalCalls() { QUARN_TOUCHSCREENKEYBOARD_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
