/*
 * Resolves the static storage of the Popped event and registers the target and its handler type
 * with the runtime.
 */
#include "game/gameplay/world/PopTarget.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
PopTargetStatics& PopTarget::Statics() { return *mrt::StaticFields<PopTargetStatics>(mrt::GetClass<PopTarget>()); }

MRT_CLASS(PopTargetPoppedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PopTargetPoppedHandler")
{
    c.Method<&PopTargetPoppedHandler::Invoke>("Invoke",
                                        mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    // The parameters must follow those of Invoke, the player and then the target, or an
    // asynchronous call would not fit the handler.
    mrt::RegisterAsyncInvoke<void(Player*, PopTarget*)>(c);
}

MRT_CLASS(PopTarget, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PopTarget")
{
    c.Field("Name", &PopTarget::Name);
    c.StaticField("Popped", &PopTargetStatics::Popped);
    c.Method<&PopTarget::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
