#pragma once
// The animation target of characters, gear and passengers: a sprite quad
// that plays named flipbook animations. Gear and forms select states on it
// by name; the animations themselves (frames, tracks, queueing) come with
// the skier's sprite, and until then there is no animation to select.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct FlipbookAnimator : QuarnEngine::MonoBehaviour
{
    // Selects the named animation; false when none was started (there are
    // no animations yet).
    bool Play(mrt::String* name, bool force);
    bool Play(mrt::String* name) { return Play(name, false); }
};
} // namespace Game
