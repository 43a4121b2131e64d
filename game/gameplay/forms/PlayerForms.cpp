#include "game/gameplay/forms/PlayerForms.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

void PlayerSkierMounted::Constructor()
{
    PlayerSkier::Constructor();
    formId = mrt::StringNew(GameLiterals::kTimedFormId);
}

PlayerSkierTimedStatics& PlayerSkierTimed::Statics()
{
    return *mrt::StaticFields<PlayerSkierTimedStatics>(mrt::GetClass<PlayerSkierTimed>());
}
void PlayerSkierTimed::Constructor()
{
    PlayerSkier::Constructor();
    formId = mrt::StringNew(GameLiterals::kTimedFormId);
}

PlayerSkierBellyslideStatics& PlayerSkierBellyslide::Statics()
{
    return *mrt::StaticFields<PlayerSkierBellyslideStatics>(mrt::GetClass<PlayerSkierBellyslide>());
}
mrt::String* PlayerSkierBellyslide::get_FormId() { return mrt::StringNew(GameLiterals::kBellyslideFormId); }

PlayerPiledriveStatics& PlayerPiledrive::Statics()
{
    return *mrt::StaticFields<PlayerPiledriveStatics>(mrt::GetClass<PlayerPiledrive>());
}
mrt::String* PlayerPiledrive::get_FormId() { return mrt::StringNew(GameLiterals::kPiledriveFormId); }

PlayerSnowballStatics& PlayerSnowball::Statics()
{
    return *mrt::StaticFields<PlayerSnowballStatics>(mrt::GetClass<PlayerSnowball>());
}
void PlayerSnowball::Constructor()
{
    Player::Constructor();
    formId = mrt::StringNew(GameLiterals::kSnowballFormId);
}

mrt::String* MountNameOf(Player* player)
{
    return IsLive<PlayerSkierMounted>(player) ? static_cast<PlayerSkierMounted*>(player)->formId : nullptr;
}

MRT_CLASS(PlayerSkierBellyslideHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerSkierBellyslideHandler")
{
    c.Method<&PlayerSkierBellyslideHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerPiledriveHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerPiledriveHandler")
{
    c.Method<&PlayerPiledriveHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}
MRT_CLASS(PlayerSnowballHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "PlayerSnowballHandler")
{
    c.Method<&PlayerSnowballHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, Player*)>(c);
}

MRT_CLASS(PlayerSkierMounted, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierMounted")
{
    c.Field("formId", &PlayerSkierMounted::formId);
    c.Method<&PlayerSkierMounted::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSkierMounted::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerSkierMounted::get_MountName>("get_MountName");
}

MRT_CLASS(PlayerSkierTimed, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierTimed")
{
    c.Field("formId", &PlayerSkierTimed::formId);
    c.StaticField("TimedEnded", &PlayerSkierTimedStatics::TimedEnded);
    c.Method<&PlayerSkierTimed::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSkierTimed::get_FormId>("get_FormId", kOverride);
}

MRT_CLASS(PlayerSkierBellyslide, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierBellyslide")
{
    c.StaticField("StoodUp", &PlayerSkierBellyslideStatics::StoodUp);
    c.Method<&PlayerSkierBellyslide::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSkierBellyslide::get_FormId>("get_FormId", kOverride);
}

MRT_CLASS(PlayerPiledrive, Player, GameLiterals::kImage, "", "PlayerPiledrive")
{
    c.StaticField("PoppedOut", &PlayerPiledriveStatics::PoppedOut);
    c.Method<&PlayerPiledrive::Constructor>(".ctor", kCtor);
    c.Method<&PlayerPiledrive::get_FormId>("get_FormId", kOverride);
}

MRT_CLASS(PlayerSnowball, Player, GameLiterals::kImage, "", "PlayerSnowball")
{
    c.Field("formId", &PlayerSnowball::formId);
    c.StaticField("Unrolled", &PlayerSnowballStatics::Unrolled);
    c.Method<&PlayerSnowball::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSnowball::get_FormId>("get_FormId", kOverride);
}
} // namespace Game
