/*
 * Starts a scale tween on the object's own transform at every enable, handing TweenManager a fresh
 * config each time.
 */
#include "game/frontend/PopInScale.h"
#include "game/GameLiterals.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
// The default length, which the registered Duration field can replace.
void PopInScale::Constructor() { Duration = 0.5f; }

void PopInScale::Play()
{
    TweenManager::From(get_transform(), Duration, TweenConfig::New()->Scale(FromScale, false));
}

MRT_CLASS(PopInScale, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PopInScale")
{
    c.Field("FromScale", &PopInScale::FromScale);
    c.Field("Duration", &PopInScale::Duration);
    c.Method<&PopInScale::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PopInScale::Play>("Play");
    // OnEnable is registered by name for the engine to call.
    c.Method<&PopInScale::OnEnable>("OnEnable", mrt::kMethodPrivate);
}
} // namespace Game
