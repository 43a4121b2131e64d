#pragma once
// The no-argument callback that buttons, dialogs and popups use to say that
// something happened or ended. Invoking it runs every entry of the chain,
// the earliest combined first.
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct PanelCallback : mrt::MulticastDelegate
{
    void Invoke();
    // The class library's delegate combine, typed.
    static PanelCallback* Combine(PanelCallback* a, PanelCallback* b);
};
} // namespace Game
