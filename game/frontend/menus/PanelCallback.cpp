/*
 * Gives the managed callback type its typed call and combine, both handed straight to the runtime.
 */
#include "game/frontend/menus/PanelCallback.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtAction.h"

namespace Game
{
void PanelCallback::Invoke() { mrt::InvokeDelegate(this, nullptr); }

PanelCallback* PanelCallback::Combine(PanelCallback* a, PanelCallback* b)
{
    // If one side is null the result is the other, so a button without callbacks needs no special
    // case.
    return static_cast<PanelCallback*>(mrt::DelegateCombine(a, b));
}

MRT_CLASS(PanelCallback, mrt::MulticastDelegate, GameLiterals::kImage, "", "PanelCallback")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&PanelCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                   mrt::kMethodHideBySig);
}
} // namespace Game
