#pragma once
// QuarnEngine.Screen: the size of the screen the player draws to, in pixels.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
struct Screen : mrt::Object
{
    static int32_t get_width();
    static int32_t get_height();
};
} // namespace QuarnEngine

#define QUARN_SCREEN_INTERNAL_CALLS(X)                                                                                 \
    X(Screen_get_width, "QuarnEngine.Screen::get_width()")                                                             \
    X(Screen_get_height, "QuarnEngine.Screen::get_height()")

namespace icall
{
// The screen manager's current size; 0 before the screen manager exists.
int32_t Screen_get_width();
int32_t Screen_get_height();
} // namespace icall

QUARN_SCREEN_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterScreenInternalCalls();
