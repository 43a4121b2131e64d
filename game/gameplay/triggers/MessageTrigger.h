#pragma once
// The world trigger that shows a named message entry to the player, as far as
// its listeners see it: the two class-wide events, one when an entry is shown
// and one when the player passes with no entry to show. No trigger of the
// world raises them yet, so their listeners hear nothing during a run.
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
// (the player, the entry shown)
using MessageShownHandler = PlayerDelegate<910, Player*, QuarnEngine::Object*>;
// (the player)
using NoMessageHandler = PlayerDelegate<911, Player*>;

struct MessageTriggerStatics
{
    MessageShownHandler* MessageShown;
    NoMessageHandler* NoMessage;
};

struct MessageTrigger : QuarnEngine::MonoBehaviour
{
    static MessageTriggerStatics& Statics();
};
} // namespace Game
