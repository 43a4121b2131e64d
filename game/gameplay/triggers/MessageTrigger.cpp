/*
 * Registers the trigger class and its two delegate types with the managed runtime, and gives C++
 * code access to the class-wide event fields.
 */
#include "game/gameplay/triggers/MessageTrigger.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
MessageTriggerStatics& MessageTrigger::Statics()
{
    return *mrt::StaticFields<MessageTriggerStatics>(mrt::GetClass<MessageTrigger>());
}

namespace
{
// New slot means Invoke starts its own virtual entry instead of replacing an inherited one.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
} // namespace

MRT_CLASS(MessageShownHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "MessageShownHandler")
{
    c.Method<&MessageShownHandler::Invoke>("Invoke", kNewVirtual);
    // The argument list must match the one in the header's delegate alias; the two are written out
    // separately.
    mrt::RegisterAsyncInvoke<void(Player*, QuarnEngine::Object*)>(c);
}
MRT_CLASS(NoMessageHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "NoMessageHandler")
{
    c.Method<&NoMessageHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*)>(c);
}

MRT_CLASS(MessageTrigger, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MessageTrigger")
{
    c.StaticField("MessageShown", &MessageTriggerStatics::MessageShown);
    c.StaticField("NoMessage", &MessageTriggerStatics::NoMessage);
}
} // namespace Game
