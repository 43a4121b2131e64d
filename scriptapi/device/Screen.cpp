// Natives of the screen size over the screen manager, the managed Screen
// members, and their registration.
#include "scriptapi/device/Screen.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "input/ScreenManager.h"

namespace icall
{
int32_t Screen_get_width()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}
} // namespace icall

namespace QuarnEngine
{
int32_t Screen::get_width() { return QUARN_ICALL(Screen_get_width)(); }
int32_t Screen::get_height() { return QUARN_ICALL(Screen_get_height)(); }

MRT_CLASS(Screen, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Screen")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&Screen::get_width>("get_width", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&Screen::get_height>("get_height", kManagedSpecial | mrt::kMethodStatic);
}
} // namespace QuarnEngine

void RegisterScreenInternalCalls() { QUARN_SCREEN_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
