/*
 * Resolves the static storage that holds the Hit event and registers the hazard and its handler
 * type under the names the runtime knows them by.
 */
#include "game/gameplay/world/Hazard.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
HazardStatics& Hazard::Statics() { return *mrt::StaticFields<HazardStatics>(mrt::GetClass<Hazard>()); }

MRT_CLASS(HazardHitHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "HazardHitHandler")
{
    c.Method<&HazardHitHandler::Invoke>("Invoke",
                                        mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    // The signature given here has to keep the parameters of Invoke, the player first and then the
    // hazard.
    mrt::RegisterAsyncInvoke<void(Player*, Hazard*)>(c);
}

MRT_CLASS(Hazard, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Hazard")
{
    c.Field("Name", &Hazard::Name);
    c.StaticField("Hit", &HazardStatics::Hit);
    c.Method<&Hazard::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
