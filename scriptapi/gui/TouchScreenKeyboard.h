#pragma once
// QuarnEngine.TouchScreenKeyboard: a script's handle on the platform's
// on-screen keyboard. Each wrapper owns one native keyboard object of the
// shell (created by the constructor helper, which also opens and shows the
// keyboard with the wrapper's settings, freed by Destroy or the finalizer);
// the text, done and active members forward to the shell's one keyboard. A
// wrapper without its native object reads as empty text, not done, and
// ignores writes. Main thread only.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstddef>
#include <cstdint>

namespace QuarnEngine
{
// The settings the constructor hands to the native side, by reference; each
// flag is 1 or 0.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

struct TouchScreenKeyboard : mrt::Object
{
    void* m_Ptr; // the native keyboard object; null after Destroy

    void Constructor(mrt::String* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                     bool alert, mrt::String* textPlaceholder);
    void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                                       mrt::String* text, mrt::String* textPlaceholder);

    static TouchScreenKeyboard* Open(mrt::String* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                     bool secure, bool alert, mrt::String* textPlaceholder);
    static TouchScreenKeyboard* Open(mrt::String* text, int32_t keyboardType, bool autocorrection, bool multiline,
                                     bool secure);

    mrt::String* get_text();
    void set_text(mrt::String* value);
    bool get_done();
    void set_active(bool value);
    static void set_hideInput(bool value);

    void Destroy();
    void Finalize();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(TouchScreenKeyboard, m_Ptr) == 16, "the native pointer is the first instance field");
#pragma GCC diagnostic pop
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20, "five 32-bit fields");
} // namespace QuarnEngine

#define QUARN_TOUCHSCREENKEYBOARD_INTERNAL_CALLS(X)                                                                    \
    X(TouchScreenKeyboard_InternalConstructorHelper,                                                                   \
      "QuarnEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(QuarnEngine."                   \
      "TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)")                         \
    X(TouchScreenKeyboard_Destroy, "QuarnEngine.TouchScreenKeyboard::Destroy()")                                      \
    X(TouchScreenKeyboard_get_text, "QuarnEngine.TouchScreenKeyboard::get_text()")                                    \
    X(TouchScreenKeyboard_set_text, "QuarnEngine.TouchScreenKeyboard::set_text(System.String)")                       \
    X(TouchScreenKeyboard_set_hideInput, "QuarnEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)")            \
    X(TouchScreenKeyboard_set_active, "QuarnEngine.TouchScreenKeyboard::set_active(System.Boolean)")                  \
    X(TouchScreenKeyboard_get_done, "QuarnEngine.TouchScreenKeyboard::get_done()")

namespace icall
{
void TouchScreenKeyboard_InternalConstructorHelper(
    QuarnEngine::TouchScreenKeyboard* self,
    QuarnEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, mrt::String* text,
    mrt::String* textPlaceholder);
void TouchScreenKeyboard_Destroy(QuarnEngine::TouchScreenKeyboard* self);
mrt::String* TouchScreenKeyboard_get_text(QuarnEngine::TouchScreenKeyboard* self);
void TouchScreenKeyboard_set_text(QuarnEngine::TouchScreenKeyboard* self, mrt::String* value);
void TouchScreenKeyboard_set_hideInput(int32_t value);
void TouchScreenKeyboard_set_active(QuarnEngine::TouchScreenKeyboard* self, int32_t value);
int32_t TouchScreenKeyboard_get_done(QuarnEngine::TouchScreenKeyboard* self);
} // namespace icall

QUARN_TOUCHSCREENKEYBOARD_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list above.
void RegisterTouchScreenKeyboardInternalCalls();
